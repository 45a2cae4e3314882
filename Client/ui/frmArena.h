#pragma once
// The arena window: the players the server offers for a duel, and the button that challenges one.
#include "net/Protocol.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QListWidget;
class QPushButton;

namespace veyra {

inline constexpr const char* NoDuelSelectionMessage = "You must select someone to challenge to a duel first.";

class frmArena : public QWidget {
    Q_OBJECT
public:
    frmArena(ProtocolContext& context, QWidget* parent = nullptr);

    // Adds the name as the new last entry; the same name twice gives two entries.
    void AddName(const std::string& name);

    void Command1_Click();

    // Closed and waiting for deletion: a new opening makes a new window.
    bool IsUnloaded() const { return unloaded_; }

    QListWidget* UserList = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ProtocolContext& context_;
    bool unloaded_ = false;
};

// The arena window as the rest of the client sees it: loaded on first need, gone once closed, so that
// the next opening starts with an empty list.
class ArenaWindow {
public:
    // owner: the window the arena floats over (the main window), or nullptr.
    ArenaWindow(ProtocolContext& context, QWidget* owner) : context_(context), owner_(owner) {}

    // "LAS": shows the window, keeping whatever its list already holds.
    void Show();
    // "SAS": loads the window (hidden) when needed and adds the name.
    void AddName(const std::string& name);
    // nullptr while the window is not loaded.
    frmArena* Form() const { return form_.isNull() || form_->IsUnloaded() ? nullptr : form_.data(); }
    void Unload();

private:
    frmArena* Load();

    ProtocolContext& context_;
    QWidget* owner_;
    QPointer<frmArena> form_;
};

} // namespace veyra
