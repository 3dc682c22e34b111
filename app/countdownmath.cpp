// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdownmath.h"

#include <timesource.h>
#include <valuerules.h>

#include <cmath>

namespace CountdownMath {

namespace {
// Where in each second the ticks fall, and how far they may drift before they are put back
// (milliseconds): past the start, so that a wall clock a little behind the timers still shows the
// new second.
constexpr int TickPhase = 2;
constexpr int TickPhaseTolerance = 20;
} // namespace

int delayToStep(int msecOfSecond)
{
    const int phase = msecOfSecond % TickInterval;
    if (phase >= TickPhase && phase < TickPhase + TickPhaseTolerance)
        return 0;
    return (TickInterval - phase + TickPhase) % TickInterval;
}

QString FormatRemaining(qint32 seconds)
{
    const qint32 days = seconds / 86400;
    qint32 rest = seconds - days * 86400;
    const qint32 hours = rest / 3600;
    rest -= hours * 3600;
    const qint32 minutes = rest / 60;
    const qint32 secs = rest - minutes * 60;
    QString text;
    if (days > 0)
        text = QString::number(days) + QStringLiteral(" Tg. ");
    return text + ValueRules::twoDigits(hours) + u':' + ValueRules::twoDigits(minutes) + u':'
        + ValueRules::twoDigits(secs);
}

Proposal proposeDeadline(const QDateTime &now)
{
    Proposal proposal{now.date(), ValueRules::toInt32(TimeSource::secondsPastMidnight(now) + 3600.0)};
    if (proposal.secondsPastMidnight > 86400) {
        proposal.secondsPastMidnight -= 86400;
        proposal.date = now.date().addDays(1);
    }
    return proposal;
}

QDateTime toWholeSecond(const QDateTime &deadline)
{
    if (!deadline.isValid())
        return {};
    const qint64 msecs = deadline.toMSecsSinceEpoch();
    const double seconds = ValueRules::roundHalfEven(double(msecs) / 1000.0);
    return deadline.addMSecs(qint64(seconds) * 1000 - msecs);
}

QDateTime deadlineOf(const QDate &entryDate, double entrySeconds)
{
    const double seconds = ValueRules::roundHalfEven(entrySeconds);
    if (!entryDate.isValid() || !std::isfinite(seconds))
        return {};
    const double days = std::floor(seconds / 86400.0);
    if (std::abs(days) > 3650000.0)
        return {};
    const QDate date = entryDate.addDays(qint64(days));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(seconds - days * 86400.0) * 1000);
    const QDateTime deadline(date, time);
    if (deadline.isValid() && deadline.time() == time)
        return deadline;
    // A time of day that the clocks skip: the same distance from midnight in real time.
    return date.startOfDay().addSecs(qint64(seconds - days * 86400.0));
}

Entries entriesOf(const QDateTime &deadline)
{
    const QDateTime whole = toWholeSecond(deadline);
    return {whole.date(), whole.time().msecsSinceStartOfDay() / 1000};
}

} // namespace CountdownMath
