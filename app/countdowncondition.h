// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"
#include "startoptions.h"

#include <processendwatcher.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CountdownSurface;
class IdleMonitor;
class IdleSource;
class TimeSource;

// What an armed countdown may wait for besides its deadline: the end of a process (by its id) or of
// every process of this user with a program name, or a desktop session idle for a while.
//
// armWhen() arms the countdown for its latest moment and watches the condition. When it is met, the
// countdown's deadline moves to one minute from then (never later than it was), so that the
// one-minute warning, its notice, the final sound and the armed action follow as for any deadline:
// the user keeps the last word. Through the surface the text under the clock says what the countdown
// waits for ("or when ffmpeg ends", "or when process 4242 ends", "or after 30 minutes idle") and,
// once met, what happened ("ffmpeg has ended: shutting down in 1 minute").
//
// A process chosen in the tray icon's menu comes as the surface's armWhenEndsAsked: the countdown
// keeps its action and deadline, or, disarmed, a shut down an hour ahead is armed.
//
// The condition is dropped when the countdown is disarmed or armed again by anyone else; a
// postponed deadline keeps it. A process that does not run when the watch begins, or an idle
// condition where the desktop tells no idle time, is refused and nothing is armed.
class CountdownCondition final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountdownCondition)

public:
    using Condition = StartOptions::Condition;

    // Gives the desktop's idle source when an idle condition is first set (IdleSource::forDesktop);
    // it may give none, and then no idle condition can be set.
    using IdleSourceMaker = std::function<std::unique_ptr<IdleSource>()>;

    // time null: the system clock.
    CountdownCondition(CountdownSurface &surface, IdleSourceMaker idleSource, TimeSource *time = nullptr,
                       QObject *parent = nullptr);
    ~CountdownCondition() override;

    // Arms action for latest and waits for condition. Empty when done; otherwise one line that says
    // why not, and nothing changed.
    QString armWhen(Countdown::Action action, const QDateTime &latest, const Condition &condition);
    // Takes back the condition of a countdown that was restored as it stood (already armed): a
    // condition met before is met, and nothing is watched; otherwise it is watched again. A
    // process or program that no longer runs was not seen ending: the condition is dropped and
    // the deadline stays. Empty when taken back, else one line that says what was dropped.
    QString resume(const Condition &condition, bool met);

    // The condition waited for or met; Kind::None when there is none.
    Condition condition() const { return m_condition; }
    bool isMet() const { return m_met; }
    // "when ffmpeg ends", "when process 4242 ends", "after 30 minutes idle"; empty for no condition.
    static QString describe(const Condition &condition);
    // A span of whole seconds in words: "30 minutes", "1 hour 30 minutes", "45 seconds".
    static QString spanText(qint64 seconds);

Q_SIGNALS:
    // The condition was set, met or dropped.
    void changed();

private:
    void conditionMet();
    void drop();
    QString metText() const;

    CountdownSurface &m_surface;
    IdleMonitor *idleMonitor();

    IdleSourceMaker m_idleSource;
    std::unique_ptr<IdleMonitor> m_idle;
    TimeSource *m_time = nullptr;
    ProcessEndWatcher m_watcher;
    Condition m_condition;
    bool m_met = false;
    bool m_arming = false;
};
