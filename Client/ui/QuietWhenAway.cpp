/*
 * Decides from the keyboard's window and the application's state whether the player is away, and
 * sets the audio's quiet flag to match. Check runs on every focus or state signal and on each poll
 * tick, and Apply is where the flag changes.
 */
#include "ui/QuietWhenAway.h"

#include "audio/Sound.h"
#include "shell/Settings.h"

#include <QGuiApplication>
#include <QWindow>

namespace veyra {

QuietWhenAway::QuietWhenAway(Audio& audio, const Comforts& comforts, QObject* parent)
    : QObject(parent), audio_(audio), comforts_(comforts)
{
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { Check(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { Check(); });
}

bool QuietWhenAway::Away()
{
    return QGuiApplication::focusWindow() == nullptr || QGuiApplication::applicationState() != Qt::ApplicationActive;
}

void QuietWhenAway::Check()
{
    if (!Away()) {
        awaySince_.invalidate();
        Apply(false);
        return;
    }
    if (!awaySince_.isValid())
        awaySince_.start();
    // Focus lost at 0 ms: the ticks at 100 and 200 ms keep the sound, the one at 300 ms quiets it.
    if (awaySince_.elapsed() >= AwayAfterMs)
        Apply(true);
}

void QuietWhenAway::Update()
{
    if (comforts_.QuietWhenAway)
        poll_.start();
    else
        poll_.stop();
    // No 300 ms wait here: turning the option on while away quiets at once.
    Apply(Away());
}

void QuietWhenAway::Apply(bool away)
{
    const bool quiet = comforts_.QuietWhenAway && away;
    if (quiet != audio_.Quiet)
        SetQuiet(audio_, quiet);
}

} // namespace veyra
