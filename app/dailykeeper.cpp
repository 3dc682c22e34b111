// SPDX-License-Identifier: GPL-3.0-or-later
#include "dailykeeper.h"

#include "countdownsurface.h"

#include <timesource.h>

#include <QScopedValueRollback>

namespace {
// The period of m_check in milliseconds: one minute.
constexpr int CheckInterval = 60 * 1000;
}

DailyKeeper::DailyKeeper(CountdownSurface &surface, const AutostartEntry &entry, const QString &program,
                         const TimeSource *time, QObject *parent)
    : QObject(parent)
    , m_surface(surface)
    , m_entry(entry)
    , m_program(program)
    , m_time(time ? time : TimeSource::system())
    , m_schedule(*m_time)
{
    connect(&m_surface, &CountdownSurface::armed, this, [this] {
        // Any arming ends the carried-out state. An arming that armNext did not make is someone
        // else's countdown, so the occurrence is forgotten; armNext sets m_occurrence itself after
        // its arm call returns.
        m_carriedOut = false;
        if (!m_arming)
            m_occurrence = {};
    });
    connect(&m_surface, &CountdownSurface::disarmed, this, [this] {
        m_carriedOut = false;
        // A disarm of a countdown the keeper did not arm changes nothing here.
        if (!m_occurrence.isValid())
            return;
        // That evening only: the schedule goes on once its moment has passed.
        if (m_occurrence > m_time->currentDateTime()) {
            // The skip is written to the entry so that a restart at login does not arm that
            // evening again. With 23:30 disarmed at 22:00, today is skipped; disarmed at 23:45
            // after a postpone, nothing is skipped, as next() already gives tomorrow.
            m_schedule.skipNext();
            writeEntry();
        }
        // armNextIfDue holds back until this moment, so the countdown stays disarmed through the
        // occurrence that was turned down.
        m_waitUntil = m_occurrence;
        m_occurrence = {};
        Q_EMIT changed();
    });
    connect(&m_surface, &CountdownSurface::actionAnswered, this, [this](bool done) {
        // Only a done answer for the keeper's own occurrence counts; from then armNextIfDue may
        // arm the next although the window still reports armed.
        if (done && m_occurrence.isValid()) {
            m_waitUntil = m_occurrence;
            m_occurrence = {};
            m_carriedOut = true;
        }
    });
    connect(&m_surface, &CountdownSurface::skipDailyAsked, this, &DailyKeeper::skipNext);
    connect(&m_surface, &CountdownSurface::cancelDailyAsked, this, &DailyKeeper::cancel);
    // Keeps the surface's daily text in step with each change of the schedule.
    connect(this, &DailyKeeper::changed, this, [this] { m_surface.setDaily(description()); });
    m_check.setInterval(CheckInterval);
    // The timer runs only between set or restore and cancel.
    connect(&m_check, &QTimer::timeout, this, &DailyKeeper::armNextIfDue);
}

QString DailyKeeper::set(Countdown::Action action, const QTime &time, bool skipNext)
{
    if (!time.isValid())
        return QStringLiteral("The daily time is not a time of day.");
    // Read before anything is written; time() is compared after set because set cuts it to the
    // minute, so set(shutdown, 23:30:45) matches an entry for shutdown 23:30 and keeps its skipped
    // dates.
    const std::optional<AutostartEntry::Schedule> before = m_entry.read();
    m_schedule.set(action, time);
    // The entry starts Vesperon with this very option at login: an evening skipped stays skipped.
    if (before && before->action == action && before->time == m_schedule.time())
        m_schedule.setSkippedThrough(before->skippedThrough);
    if (skipNext)
        m_schedule.skipNext();
    // A schedule set anew arms at once, without waiting for an occurrence turned down before.
    m_waitUntil = {};
    if (const QString refusal = armNext(); !refusal.isEmpty()) {
        // A refused arming leaves no schedule set, no entry written and no timer running.
        m_schedule.clear();
        return refusal;
    }
    if (!writeEntry()) {
        const QString path = m_entry.filePath();
        // cancel disarms the occurrence just armed and clears the schedule, so nothing is left
        // half set.
        cancel();
        return QStringLiteral("The autostart entry %1 could not be written.").arg(path);
    }
    m_check.start();
    Q_EMIT changed();
    return {};
}

QString DailyKeeper::skipNext()
{
    if (!m_schedule.isSet())
        return QStringLiteral("No daily shut down or restart is set.");
    // An occurrence whose moment has passed (it was postponed) is skipped by arming the next.
    if (!m_occurrence.isValid() || m_occurrence > m_time->currentDateTime()) {
        // Skipping a passed occurrence would skip tomorrow as well, since next() already gives
        // tomorrow: with 23:30 postponed to 23:40 and asked at 23:35, tomorrow is simply armed,
        // replacing the postponed countdown.
        m_schedule.skipNext();
        writeEntry();
    }
    m_waitUntil = {};
    const QString refusal = armNext();
    Q_EMIT changed();
    return refusal;
}

QString DailyKeeper::cancel()
{
    // An entry left on disk without a schedule held here is still removed.
    if (!m_schedule.isSet() && !m_entry.read())
        return QStringLiteral("No daily shut down or restart is set.");
    // m_occurrence is cleared before the disarm, so the disarmed handler returns at once, without
    // skipping a date or writing the entry being removed.
    const bool occurrence = m_occurrence.isValid();
    m_schedule.clear();
    m_check.stop();
    m_occurrence = {};
    // A countdown armed for some other deadline is left armed.
    if (occurrence)
        m_surface.disarm();
    m_waitUntil = {};
    const bool removed = m_entry.remove();
    Q_EMIT changed();
    return removed ? QString() : QStringLiteral("The autostart entry %1 could not be removed.").arg(m_entry.filePath());
}

void DailyKeeper::restore(Countdown::Action action, const QTime &time, const QDate &skippedThrough)
{
    m_schedule.set(action, time);
    m_schedule.setSkippedThrough(skippedThrough);
    m_waitUntil = {};
    m_check.start();
    // The entry is not written again. A countdown already armed for exactly the schedule's next
    // moment is taken as its occurrence; any other leaves m_occurrence invalid, and the schedule
    // arms once it is disarmed.
    if (!m_surface.isArmed())
        armNext();
    else if (m_surface.deadline() == m_schedule.next())
        m_occurrence = m_surface.deadline();
    Q_EMIT changed();
}

QString DailyKeeper::description() const
{
    if (!m_schedule.isSet())
        return {};
    return (m_schedule.action() == Countdown::Action::ShutDown ? QStringLiteral("shutdown ")
                                                               : QStringLiteral("restart "))
        + DailySchedule::timeText(m_schedule.time());
}

bool DailyKeeper::armNextIfDue()
{
    // The window stays armed with an action carried out until it is armed again or disarmed.
    if (!m_schedule.isSet() || (m_surface.isArmed() && !m_carriedOut))
        return false;
    // An occurrence disarmed or carried out holds the next arming back until its moment has
    // passed.
    if (m_waitUntil.isValid() && m_time->currentDateTime() < m_waitUntil)
        return false;
    m_waitUntil = {};
    // True only when the window accepted the arming.
    return armNext().isEmpty();
}

bool DailyKeeper::writeEntry()
{
    // The program path goes with the schedule, so the entry starts this program with the same
    // action, time and skipped dates.
    return m_entry.write({m_schedule.action(), m_schedule.time(), m_schedule.skippedThrough()}, m_program);
}

QString DailyKeeper::armNext()
{
    const QDateTime next = m_schedule.next();
    QString refusal;
    {
        // While m_arming is true, the armed handler keeps m_occurrence; the rollback sets m_arming
        // back to false when the block ends.
        const QScopedValueRollback<bool> arming(m_arming, true);
        refusal = m_surface.arm(m_schedule.action(), next);
    }
    // A refused arming leaves m_occurrence as it was.
    if (refusal.isEmpty())
        m_occurrence = next;
    return refusal;
}
