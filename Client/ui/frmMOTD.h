#pragma once
// The message-of-the-day window: the text the server sent at login, shown until OK.
#include <QPointer>
#include <QWidget>

#include <string>

class QPushButton;
class QTextEdit;

namespace veyra {

class frmMOTD : public QWidget {
    Q_OBJECT
public:
    // motdText: the whole message of the day, lines separated by CR LF.
    explicit frmMOTD(const std::string& motdText, QWidget* parent = nullptr);

    void SetText(const std::string& motdText);
    bool IsUnloaded() const { return unloaded_; }

    QTextEdit* MOTDtxt = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool unloaded_ = false;
};

// The window as the rest of the client sees it. It reads the client's message of the day each time it is
// loaded, so that it can be closed and opened again from the menu with the same text.
class MotdWindow {
public:
    MotdWindow(const std::string& motdText, QWidget* owner) : motdText_(motdText), owner_(owner) {}

    void Show();
    // The text changed: an open window shows the whole of it again.
    void Refresh();
    frmMOTD* Form() const { return form_.isNull() || form_->IsUnloaded() ? nullptr : form_.data(); }
    void Unload();

private:
    const std::string& motdText_;
    QWidget* owner_;
    QPointer<frmMOTD> form_;
};

} // namespace veyra
