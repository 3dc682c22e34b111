// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "autostartentry.h"
#include "countdown.h"
#include "dailyschedule.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class CountdownSurface;
class TimeSource;

// Vesperon's daily shut down or restart ("every day at 23:30"): while a schedule is set, the
// countdown is armed for its next occurrence, and the XDG autostart entry (AutostartEntry) starts
// Vesperon at the next login with the schedule's option, which arms the next occurrence again.
//
// - set() sets the schedule, arms its next occurrence (or the one after, skipping the next) and
//   writes the entry.
// - skipNext() skips the occurrence that is armed or due next and arms the one after; the schedule
//   and its entry stay.
// - cancel() cancels the schedule: disarms a countdown armed for one of its occurrences and removes
//   the entry, and only that entry.
// - Disarming an occurrence any other way (the window's "Leave him alive", a notice's "Cancel",
//   D-Bus) skips that occurrence only: once its moment has passed, the next one is armed. So is an
//   occurrence that was carried out, should the machine still run (a dry run). A countdown that
//   someone arms for another deadline meanwhile is left alone; the schedule arms again once it is
//   disarmed.
//
// What the keeper arms is checked once a minute; armNextIfDue() is that check. The surface learns
// the schedule (CountdownSurface::daily) and asks through it to skip or cancel.
class DailyKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyKeeper)

public:
    // program: the absolute path the autostart entry starts; time null: the system clock.
    DailyKeeper(CountdownSurface &surface, const AutostartEntry &entry, const QString &program,
                const TimeSource *time = nullptr, QObject *parent = nullptr);

    // Empty when done; otherwise one line that says why not.
    QString set(Countdown::Action action, const QTime &time, bool skipNext = false);
    QString skipNext();
    QString cancel();
    // Takes back a schedule kept from before (its skipped dates included) without writing the entry
    // again, and arms its next occurrence unless the countdown is armed (a countdown armed for that
    // occurrence is taken as it).
    void restore(Countdown::Action action, const QTime &time, const QDate &skippedThrough);

    bool isSet() const { return m_schedule.isSet(); }
    Countdown::Action action() const { return m_schedule.action(); }
    QTime time() const { return m_schedule.time(); }
    QDate skippedThrough() const { return m_schedule.skippedThrough(); }
    // Whether the armed countdown is one of the schedule's occurrences.
    bool isOccurrenceArmed() const { return m_occurrence.isValid(); }
    // "shutdown 23:30", "restart 07:05"; empty while no schedule is set.
    QString description() const;

    // Arms the next occurrence when the countdown is disarmed (or its occurrence was carried out)
    // and no skipped occurrence is still ahead; true when it armed.
    bool armNextIfDue();

Q_SIGNALS:
    // The schedule was set, skipped, cancelled or restored.
    void changed();

private:
    QString armNext();
    // Writes the autostart entry with the schedule and the evenings skipped.
    bool writeEntry();

    CountdownSurface &m_surface;
    AutostartEntry m_entry;
    QString m_program;
    const TimeSource *m_time = nullptr;
    DailySchedule m_schedule;
    // The moment of the occurrence armed by the keeper (as scheduled, also when postponed since);
    // invalid when the countdown is not one.
    QDateTime m_occurrence;
    // An occurrence that was disarmed or carried out: the next is armed once it has passed.
    QDateTime m_waitUntil;
    bool m_arming = false;
    // The armed countdown is an occurrence whose action was carried out.
    bool m_carriedOut = false;
    QTimer m_check;
};
