#pragma once
// Quiet when away: while the player has asked for it, music and effects fall silent when no window of
// the client has had the keyboard for a moment, and come back as soon as one has it again.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace veyra {

struct Audio;
struct Comforts;

class QuietWhenAway : public QObject {
    Q_OBJECT
public:
    // audio and comforts belong to the client and outlive the watcher.
    QuietWhenAway(Audio& audio, const Comforts& comforts, QObject* parent = nullptr);

    // Follows the option at once, after the player changed it.
    void Update();

    // Between two windows of the client the keyboard is briefly nobody's; only an absence this long is
    // the player being away.
    static constexpr int AwayAfterMs = 300;

private:
    static bool Away();
    void Check();
    void Apply(bool away);

    Audio& audio_;
    const Comforts& comforts_;
    // Not every window system announces each change of the keyboard's window (or the application's
    // state), so while the option is on it is also looked at a few times a second.
    QTimer poll_;
    QElapsedTimer awaySince_;
};

} // namespace veyra
