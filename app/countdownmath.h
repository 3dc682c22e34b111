// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The arithmetic of Vesperon's countdown, apart from the window that shows it.
namespace CountdownMath {

// The interval of the countdown's timer (milliseconds): a tick processes one second, so the timer
// wakes once a second.
constexpr int TickInterval = 1000;
// After arming the first tick comes this much later (milliseconds).
constexpr int FirstTickDelay = 500;

// The ticks fall just after each second of the time source begins, where the clock's own tick
// falls: a tick that comes at msecOfSecond is in step (0) or gives the delay to the next moment in
// step (milliseconds, less than TickInterval).
int delayToStep(int msecOfSecond);

// "1 Tg. 02:03:04" for 93784 seconds; the days only when there is at least one.
QString FormatRemaining(qint32 seconds);

// The deadline proposed at start, one hour from now: the time of day in whole seconds (rounded
// halves to even) and its date, tomorrow when the hour runs past midnight. Exactly 86400 stays
// on today's date.
struct Proposal
{
    QDate date;
    qint32 secondsPastMidnight = 0;
};
Proposal proposeDeadline(const QDateTime &now);

// Deadlines are whole seconds. Wherever a deadline meets a fraction of a second (a time entry that
// holds one, a date-time handed in over D-Bus), the fraction is rounded to the nearest second with
// halves to the even neighbour, the rule by which the countdown counts its rest; whole days in a
// time entry carry into the date. A time of day that the clocks skip (the spring change) is taken
// as the wall time after the gap; one that they show twice (the autumn change) as the first.
QDateTime toWholeSecond(const QDateTime &deadline);
// The deadline that a date entry and a time entry hold; invalid without a date, or for a time entry
// that is no number or lies beyond ten thousand years.
QDateTime deadlineOf(const QDate &entryDate, double entrySeconds);
// What the entries show for a deadline: its date and its time of day in seconds past midnight.
struct Entries
{
    QDate date;
    qint32 secondsPastMidnight = 0;
};
Entries entriesOf(const QDateTime &deadline);

} // namespace CountdownMath
