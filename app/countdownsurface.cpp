// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdownsurface.h"

namespace {
// The answer that arm, postpone and retry give while no window has set its requests; disarm,
// activate and exit then do nothing at all.
const QString NoWindow = QStringLiteral("Vesperon has no window.");
}

CountdownSurface::CountdownSurface(QObject *parent)
    : QObject(parent)
{
}

QString CountdownSurface::arm(Action action, const QDateTime &deadline)
{
    // The window's answer is returned as it is; the state held here changes only when the window
    // reports back through reportArmed.
    return m_requests ? m_requests->arm(action, deadline) : NoWindow;
}

QString CountdownSurface::postpone(qint64 seconds)
{
    return m_requests ? m_requests->postpone(seconds) : NoWindow;
}

void CountdownSurface::disarm()
{
    if (m_requests)
        m_requests->disarm();
}

void CountdownSurface::activate()
{
    if (m_requests)
        m_requests->activate();
}

void CountdownSurface::exit()
{
    if (m_requests)
        m_requests->exit();
}

QString CountdownSurface::retry()
{
    return m_requests ? m_requests->retry() : NoWindow;
}

QString CountdownSurface::caution() const
{
    QStringList cautions;
    // A caution taken back stays in the map as an empty text, so empty ones are left out of the
    // join. QMap runs in key order, so the cautions are joined in the order of their keys: {"a":
    // "", "b": "may refuse"} gives "may refuse".
    for (const QString &caution : m_cautions) {
        if (!caution.isEmpty())
            cautions.append(caution);
    }
    return cautions.join(QStringLiteral("; "));
}

void CountdownSurface::setCaution(const QString &key, const QString &caution)
{
    // A key never set reads as an empty text, so taking back a caution that was never given emits
    // nothing.
    if (m_cautions.value(key) == caution)
        return;
    m_cautions.insert(key, caution);
    // The signal carries the joined text of every listener's caution, not only the one just set.
    Q_EMIT cautionChanged(this->caution());
}

void CountdownSurface::setWaitingFor(const QString &waitingFor)
{
    if (waitingFor == m_waitingFor)
        return;
    m_waitingFor = waitingFor;
    Q_EMIT waitingForChanged();
}

void CountdownSurface::setConditionNote(const QString &note)
{
    if (note == m_conditionNote)
        return;
    m_conditionNote = note;
    // The note shares waitingForChanged with setWaitingFor, so a listener reads both texts again
    // on either change.
    Q_EMIT waitingForChanged();
}

void CountdownSurface::setDaily(const QString &daily)
{
    if (daily == m_daily)
        return;
    m_daily = daily;
    Q_EMIT dailyChanged(daily);
}

void CountdownSurface::setBackstop(const QString &backstop)
{
    if (backstop == m_backstop)
        return;
    m_backstop = backstop;
    Q_EMIT changed();
}

void CountdownSurface::reportArmed(Action action, const QDateTime &deadline, qint64 remaining)
{
    m_armed = true;
    m_action = action;
    m_deadline = deadline;
    m_remaining = remaining;
    // Arming again (another action or deadline) overwrites what was held; a refusal belonged to
    // the arming before and is dropped.
    m_refusal.clear();
    Q_EMIT armed(action, deadline);
    Q_EMIT changed();
}

void CountdownSurface::reportPostponed(const QDateTime &deadline, qint64 remaining)
{
    m_deadline = deadline;
    m_remaining = remaining;
    Q_EMIT postponed(deadline);
    Q_EMIT changed();
}

void CountdownSurface::reportDisarmed()
{
    // A disarm reported while already disarmed emits nothing, so listeners hear disarmed once per
    // arming.
    if (!m_armed)
        return;
    m_armed = false;
    m_deadline = {};
    // The same -1 that remaining() gives while disarmed.
    m_remaining = -1;
    m_refusal.clear();
    Q_EMIT disarmed();
    Q_EMIT changed();
}

void CountdownSurface::reportTick(qint64 remaining)
{
    const bool differs = remaining != m_remaining;
    m_remaining = remaining;
    // ticked goes out on every tick, changed only when the count moved: a second tick of 42 sends
    // ticked(42) again but no changed.
    Q_EMIT ticked(remaining);
    if (differs)
        Q_EMIT changed();
}

void CountdownSurface::reportWarning(Warning warning)
{
    Q_EMIT warningGiven(warning);
}

void CountdownSurface::reportActionStarted()
{
    Q_EMIT actionStarted(m_action);
}

void CountdownSurface::reportActionAnswered(bool done, const QString &reason)
{
    // A done answer clears the stored refusal, while actionAnswered still carries the reason as
    // given.
    const QString refusal = done ? QString() : reason;
    const bool differs = refusal != m_refusal;
    m_refusal = refusal;
    Q_EMIT actionAnswered(done, reason);
    if (differs)
        Q_EMIT changed();
}
