// SPDX-License-Identifier: GPL-3.0-or-later
#include "dailyschedule.h"

#include <timesource.h>

#include <QTimeZone>

DailySchedule::DailySchedule(const TimeSource &timeSource)
    : m_timeSource(timeSource)
{
}

void DailySchedule::set(Action action, QTime time)
{
    m_action = action;
    // Seconds are dropped: 23:30:45 becomes 23:30. Setting forgets any skip.
    m_time = time.isValid() ? QTime(time.hour(), time.minute()) : QTime();
    m_skippedThrough = QDate();
}

void DailySchedule::clear()
{
    set(Action::ShutDown, QTime());
}

QDateTime DailySchedule::next() const
{
    return nextAfter(m_timeSource.currentDateTime());
}

QDateTime DailySchedule::nextAfter(const QDateTime &now) const
{
    if (!isSet())
        return {};
    const QDate today = now.toLocalTime().date();
    QDate date = today;
    // A skip dated before today counts for nothing. Skipped through the 24th with today the 23rd,
    // the search starts on the 25th.
    if (m_skippedThrough.isValid() && m_skippedThrough >= date)
        date = m_skippedThrough.addDays(1);
    QDateTime occurrence = occurrenceOn(date, m_time);
    // At 23:45 with a 23:30 schedule, today's moment has passed, so tomorrow's is taken.
    if (occurrence <= now)
        occurrence = occurrenceOn(date.addDays(1), m_time);
    return occurrence;
}

void DailySchedule::skipNext()
{
    const QDateTime upcoming = next();
    if (upcoming.isValid())
        m_skippedThrough = upcoming.date();
}

QDateTime DailySchedule::occurrenceOn(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    // The offsets from UTC a day before and a day after cover any one change of the clocks on date.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Noon the day before and the day after lies clear of any change of the clocks on date itself.
    const int before = zone.offsetFromUtc(QDateTime(date.addDays(-1), QTime(12, 0), Qt::UTC));
    const int after = zone.offsetFromUtc(QDateTime(date.addDays(1), QTime(12, 0), Qt::UTC));
    const QDateTime asUtc(date, time, Qt::UTC);
    QDateTime first;
    for (const int offset : {before, after}) {
        // Reading the time with each offset gives a UTC moment, kept only if the local clock then
        // shows that time on date. On a day the clocks go back, 02:30 matches under both offsets,
        // and the earlier match is the first showing.
        const QDateTime moment = asUtc.addSecs(-offset).toLocalTime();
        if (moment.date() == date && moment.time() == time && (!first.isValid() || moment < first))
            first = moment;
    }
    if (first.isValid())
        return first;
    // Skipped by the clocks: the change comes after the time as read with the later offset.
    const QTimeZone::OffsetData change = zone.nextTransition(asUtc.addSecs(-std::max(before, after)));
    return change.atUtc.isValid() ? change.atUtc.toLocalTime() : asUtc.addSecs(-std::min(before, after)).toLocalTime();
}

QTime DailySchedule::parseTime(QStringView text)
{
    // "HH:mm" takes "23:30"; "H:mm" takes a one-digit hour such as "7:05". Text with seconds fails
    // both formats.
    for (const char *format : {"HH:mm", "H:mm"}) {
        const QTime time = QTime::fromString(text.toString(), QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

QString DailySchedule::timeText(const QTime &time)
{
    // Hours are padded to two digits: 7:05 is written "07:05".
    return time.toString(QStringLiteral("HH:mm"));
}
