#pragma once
// The character creation window: race and gender, colours for four parts of the look, a description,
// and a walking preview of the result. Its Connect starts the connection for a new character; the
// handshake sends the choices once the connection is made.
#include "net/Commands.h"
#include "net/Framing.h"
#include "net/Protocol.h"
#include "world/Types.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace veyra {

struct World;
struct Graphics;

inline constexpr const char* NoCharacterSelectedMessage = "No character selected.";
inline constexpr const char* UntouchedAppearanceCode = "00000000";
// The longest description whose message still goes out whole: code, text and terminator within the
// send limit. A longer one would be dropped by SendData, so the box never takes it.
inline constexpr int MaxDescriptionLength = static_cast<int>(MaxFramedLength - DescriptionCode.size() - 1);

// One of the 44 colour buttons: which part of the appearance code it sets, to which colour value.
struct ColourButtonSpec {
    const char* Name;
    int Left;
    int Top;
    int Width;
    int Field; // 1 "Clothes 1", 2 "Hair", 3 "Clothes 2", 4 "Body"
    int Value; // 1 to 11
    std::uint32_t Face; // 0xRRGGBB
};
extern const std::array<ColourButtonSpec, 44> ColourButtons;

// The race and gender entries and their body numbers, in list order.
struct RaceEntry {
    const char* Text;
    std::uint8_t Body;
};
extern const std::array<RaceEntry, 4> RaceEntries;

// The appearance code the handshake sends for the window's code: the untouched code means "the body's
// own colours", which travels as the empty text.
std::string AppearanceCodeToSend(const std::string& windowCode);

// What the creation window needs from the rest of the client; everything outlives the window.
struct NewCharContext {
    ProtocolContext* protocol = nullptr;
    World* world = nullptr;       // the Grh index and the body definitions of the preview
    Graphics* graphics = nullptr; // sheets and the recolour cache; no preview without them
    // Brings the connect dialog back when the window goes before a connection was made.
    std::function<void()> showConnectDialog;
};

class frmNewChar : public QWidget {
    Q_OBJECT
public:
    explicit frmNewChar(const NewCharContext& context, QWidget* parent = nullptr);

    // Event handlers, public so that tests can run them at a chosen moment.
    void Chrlist_Click();
    void ColourButton_Click(int field, int value);
    void frmTimer_Timer();
    void Command1_Click();
    void Command2_Click();

    // A failed connection attempt: the arrow pointer comes back and Connect works again.
    void ResetPointer();
    bool IsBusy() const { return busy_; }

    std::uint8_t BodyNumber() const { return bodyNumber_; }
    const std::string& AppearanceCode() const { return appearanceCode_; }
    const GrhAnim& PreviewGrh() const { return preview_; }
    const QImage& PreviewImage() const { return previewImage_; }
    bool IsUnloaded() const { return unloaded_; }

    QListWidget* Chrlist = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Picture1 = nullptr;
    QPlainTextEdit* DescTxt = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QTimer* frmTimer = nullptr;
    // The colour buttons in the order of ColourButtons; each also carries its own name (Command3 ...).
    std::array<QPushButton*, 44> ColourButtonWidgets{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ClearPreview();
    // Keeps the description to what may be typed: at most MaxDescriptionLength characters, no line
    // breaks or other control characters, only characters that travel as one byte.
    void CleanDescription();

    NewCharContext context_;
    std::uint8_t bodyNumber_ = 1;
    std::string appearanceCode_ = UntouchedAppearanceCode;
    GrhAnim preview_;
    QImage previewImage_;
    bool busy_ = false;
    bool cleaning_ = false;
    bool unloaded_ = false;
};

// The creation window as the rest of the client sees it: loaded when the connect dialog opens it, gone
// once closed; every load starts from body 1, the first entry and the untouched code.
class NewCharWindow {
public:
    explicit NewCharWindow(NewCharContext context) : context_(std::move(context)) {}

    void Show();
    void Unload();
    void ResetPointer();
    frmNewChar* Form() const { return form_.isNull() || form_->IsUnloaded() ? nullptr : form_.data(); }

private:
    NewCharContext context_;
    QPointer<frmNewChar> form_;
};

} // namespace veyra
