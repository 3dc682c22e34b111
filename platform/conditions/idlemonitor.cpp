// SPDX-License-Identifier: GPL-3.0-or-later
#include "idlemonitor.h"

#include <algorithm>

namespace {
constexpr qint64 ShortestWait = 1000;
constexpr qint64 WaitWhileIdle = 3000;
// How far a reading may fall short of the last one plus the time since, without input: a figure in
// whole seconds and the time a call takes.
constexpr qint64 Tolerance = 1500;
} // namespace

IdleMonitor::IdleMonitor(std::unique_ptr<IdleSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleMonitor::read);
}

IdleMonitor::~IdleMonitor() = default;

QString IdleMonitor::sourceName() const
{
    return m_source ? m_source->name() : QString();
}

QString IdleMonitor::unavailableText()
{
    return QStringLiteral("This desktop does not tell how long it has been idle, so Vesperon cannot wait for it.");
}

std::optional<qint64> IdleMonitor::idleMilliseconds() const
{
    return m_source ? m_source->idleMilliseconds() : std::nullopt;
}

bool IdleMonitor::start(qint64 thresholdMs)
{
    stop();
    if (!m_source || thresholdMs <= 0)
        return false;
    m_threshold = thresholdMs;
    m_timer.start(0);
    return true;
}

void IdleMonitor::stop()
{
    m_timer.stop();
    m_threshold = 0;
    m_lastIdle = -1;
    m_reached = false;
}

void IdleMonitor::setLongestWait(int milliseconds)
{
    m_longestWait = std::max(milliseconds, 1);
}

void IdleMonitor::read()
{
    const std::optional<qint64> idle = m_source->idleMilliseconds();
    if (!idle) {
        m_timer.start(m_longestWait);
        return;
    }
    const bool inputCame = m_lastIdle >= 0 && *idle + Tolerance < m_lastIdle + m_sinceReading.elapsed();
    m_lastIdle = *idle;
    m_sinceReading.start();
    if (m_reached && inputCame) {
        m_reached = false;
        Q_EMIT activeAgain();
        if (!m_timer.isActive() && m_threshold > 0)
            waitFor(m_threshold - *idle);
        return;
    }
    if (!m_reached && *idle >= m_threshold) {
        m_reached = true;
        m_timer.start(int(std::min<qint64>(WaitWhileIdle, m_longestWait)));
        Q_EMIT idleFor(*idle);
        return;
    }
    if (m_reached)
        m_timer.start(int(std::min<qint64>(WaitWhileIdle, m_longestWait)));
    else
        waitFor(m_threshold - *idle);
}

void IdleMonitor::waitFor(qint64 milliseconds)
{
    const qint64 shortest = std::min<qint64>(ShortestWait, m_longestWait);
    m_timer.start(int(std::clamp<qint64>(milliseconds, shortest, m_longestWait)));
}
