// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>

class TimeSource;

// A shut down or a restart every day at a time of day ("every day at 23:30"), and the next moment
// it falls due, by the clock of a time source.
//
// The next occurrence is the first moment after now at which the clock shows the time: today's
// when it is still ahead, else tomorrow's. The changes of the clocks count:
//  - A time that the clocks skip on a day (02:30 when they jump from 02:00 to 03:00) falls due at
//    the moment they jump, when the clock first shows a later time (03:00).
//  - A time that the clocks show twice on a day (02:30 when they go back from 03:00 to 02:00) falls
//    due the first time it is shown (in summer time), and only then: the schedule is daily.
//
// Skipping the next occurrence ("not this evening") leaves the schedule as it is and moves the next
// moment to the day after; skipping again skips that one as well. What is skipped is kept as the
// last date skipped, every occurrence up to it being skipped, so that it can be stored and given
// back after a restart; it counts for nothing once that date has passed. Setting the schedule anew
// forgets it.
class DailySchedule final
{
public:
    using Action = Countdown::Action;

    explicit DailySchedule(const TimeSource &timeSource);

    bool isSet() const { return m_time.isValid(); }
    Action action() const { return m_action; }
    // To the minute; invalid while no schedule is set.
    QTime time() const { return m_time; }
    // The time is cut to the minute; an invalid time clears the schedule.
    void set(Action action, QTime time);
    void clear();

    // The next occurrence after now, or after the moment given; invalid while no schedule is set.
    QDateTime next() const;
    QDateTime nextAfter(const QDateTime &now) const;

    // Skips the occurrence that next() gives now.
    void skipNext();
    // The last date whose occurrence is skipped, with those before it; invalid when none.
    QDate skippedThrough() const { return m_skippedThrough; }
    void setSkippedThrough(const QDate &date) { m_skippedThrough = date; }

    // The moment the clock first shows time on date, as above.
    static QDateTime occurrenceOn(const QDate &date, const QTime &time);
    // A time of day as a schedule is given: "23:30" or "7:05"; invalid otherwise.
    static QTime parseTime(QStringView text);
    // As the schedule is written: "23:30", "07:05".
    static QString timeText(const QTime &time);

private:
    const TimeSource &m_timeSource;
    Action m_action = Action::ShutDown;
    QTime m_time;
    QDate m_skippedThrough;
};
