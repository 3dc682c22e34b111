// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"
#include "countdownsurface.h"

#include <desktopnotifier.h>
#include <shutdownpermission.h>

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>

// What the armed countdown tells the user outside Vesperon's window; it listens and asks through the
// countdown's surface.
//
// Desktop notifications, one at a time, each replacing the one before: at the three-minute and
// the one-minute warnings ("Shut-Down in 3 minutes", "Restart in 1 minute") and when the armed
// action starts ("Shutting down now", "Restarting now"), each with the deadline in its body. These
// three never time out: they stay until the user acts or the countdown moves on, the one-minute
// warning and the last notice with critical urgency. The warnings offer "Cancel", which disarms as
// "Leave him alive" does, and "Postpone 10 minutes", which moves the deadline as the control
// interface's Postpone(600) does, where the notification server shows actions. Disarming takes the
// notification down, and so does a deadline moved past the one a warning names.
//
// An early word when the system may refuse: at arming and again at each warning, logind is asked
// whether it would shut down (or restart) for this user, and what stands in the way
// (ShutdownPermission). Any answer but "yes" says so at once as the surface's caution, which the
// window shows in the tray icon's tip ("the system may refuse to shut down: " followed by the
// reasons joined by "; ": "Steam blocks shut down: Downloading", "another user (bob) is logged
// in", or, where nothing explains the answer, "authentication is required", "this user is not
// permitted", "not available on this system"), and in a notification, or, while a warning stands,
// as a line added to the warning ("The system may refuse to shut down: ..."). The caution goes at
// the next arming, on disarming and on a "yes". The request at the deadline is made as always; the
// countdown never waits for the answer.
//
// When the system refuses the armed action at the deadline, a notification says so with the reason
// and offers "Try again" (the request once more) and "Cancel"; it stays until the user acts.
//
// Made for a window that is already armed, it asks logind at once. Everything goes out without waiting, before the
// sound of a warning holds the window up; without a notification server or logind, the window goes on exactly as
// without them.
class CountdownNotices final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountdownNotices)

public:
    CountdownNotices(CountdownSurface &surface, const QDBusConnection &sessionBus, const QDBusConnection &systemBus,
                     QObject *parent = nullptr);

    // A countdown that an earlier Vesperon left armed goes on: says so.
    void tellRestored(Countdown::Action action, const QDateTime &deadline);
    // A countdown whose deadline passed while no Vesperon ran: says that it did not happen.
    void tellMissed(Countdown::Action action, const QDateTime &deadline);
    static QString missedText(Countdown::Action action, const QDateTime &deadline, const QDateTime &now);

private:
    enum class Shown { Nothing, EarlyWord, Warning, ActionStarting, Record, Refusal };

    void armed(Countdown::Action action);
    void disarmed();
    void warningGiven(Countdown::Warning warning);
    void actionStarting();
    void actionAnswered(bool done, const QString &reason);
    void deadlineMoved();
    void forecastCame(const ShutdownPermission::Forecast &forecast);
    void actionInvoked(const QString &key);
    void show(Shown kind, const DesktopNotifier::Notification &notification);
    void close();
    void setCaution(const QString &reason);

    CountdownSurface &m_surface;
    DesktopNotifier m_notifier;
    ShutdownPermission m_permission;
    Shown m_shown = Shown::Nothing;
    // The deadline a warning names while it is shown, and the warning as first shown.
    QDateTime m_warnedDeadline;
    DesktopNotifier::Notification m_warning;
};
