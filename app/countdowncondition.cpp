// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdowncondition.h"

#include "countdownmath.h"
#include "countdownsurface.h"

#include <idlemonitor.h>
#include <processtable.h>
#include <timesource.h>

#include <QScopedValueRollback>
#include <QTextStream>

namespace {
// The condition's moment and the action are kept sixty seconds apart: a met condition pulls the
// deadline to this many seconds after it was seen.
constexpr qint64 LastMinute = 60;

// Adds "s" to the unit for every count but 1, so 0 gives "0 seconds", 1 gives "1 hour" and 2 gives
// "2 hours".
QString plural(qint64 count, const QString &unit)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(unit, count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

CountdownCondition::CountdownCondition(CountdownSurface &surface, IdleSourceMaker idleSource, TimeSource *time,
                                       QObject *parent)
    : QObject(parent)
    , m_surface(surface)
    , m_idleSource(std::move(idleSource))
    , m_time(time ? time : TimeSource::system())
{
    // A watched process or program that ends reports here; conditionMet ignores the report unless
    // a condition is still waiting on an armed countdown.
    connect(&m_watcher, &ProcessEndWatcher::ended, this, &CountdownCondition::conditionMet);
    // This class sets m_arming around its own calls to arm, so only an arm made elsewhere drops
    // the condition. Without the guard, armWhen would drop what it is setting, and conditionMet
    // would drop what was just met.
    connect(&m_surface, &CountdownSurface::armed, this, [this] {
        if (!m_arming)
            drop();
    });
    connect(&m_surface, &CountdownSurface::disarmed, this, &CountdownCondition::drop);
    // This path has no caller to hand a refusal to, so the refusal line goes to standard error
    // with the program's prefix.
    connect(&m_surface, &CountdownSurface::armWhenEndsAsked, this, [this](qint64 pid) {
        const bool armed = m_surface.isArmed();
        // Example: disarmed at 14:00:00.4, the deadline becomes 15:00:00.4, rounded to the whole
        // second 15:00:00.
        const QString refusal = armWhen(armed ? m_surface.action() : Countdown::Action::ShutDown,
                                        armed ? m_surface.deadline()
                                              : CountdownMath::toWholeSecond(m_time->currentDateTime().addSecs(3600)),
                                        Condition{Condition::Kind::ProcessEnds, pid, {}, 0});
        if (!refusal.isEmpty())
            QTextStream(stderr) << "vesperon: " << refusal << '\n';
    });
}

CountdownCondition::~CountdownCondition() = default;

// Builds the monitor only on first need, so the idle source maker runs at most once. An empty
// maker, or one that gives null, still yields a monitor built with a null source. Because the
// monitor outlives idle conditions, its idleFor counts only while the condition kind is Idle.
IdleMonitor *CountdownCondition::idleMonitor()
{
    if (!m_idle) {
        m_idle = std::make_unique<IdleMonitor>(m_idleSource ? m_idleSource() : nullptr);
        connect(m_idle.get(), &IdleMonitor::idleFor, this, [this] {
            if (m_condition.kind == Condition::Kind::Idle)
                conditionMet();
        });
    }
    return m_idle.get();
}

// Checks come first, the arm second and the watch last. A failed check returns before anything is
// touched, and a refused arm returns before the old condition is replaced.
QString CountdownCondition::armWhen(Countdown::Action action, const QDateTime &latest, const Condition &condition)
{
    switch (condition.kind) {
    case Condition::Kind::None:
        return QStringLiteral("There is no condition to wait for.");
    case Condition::Kind::ProcessEnds:
        // The pid must run now; a process that ends between this check and the watch comes back as
        // NoSuchProcess below.
        if (!ProcessTable::isRunning(condition.pid))
            return QStringLiteral("No process %1 runs.").arg(condition.pid);
        break;
    case Condition::Kind::ProgramEnds:
        if (ProcessTable::named(condition.programName).isEmpty())
            return QStringLiteral("No program named %1 runs.").arg(condition.programName);
        break;
    case Condition::Kind::Idle:
        if (condition.idleSeconds <= 0)
            return QStringLiteral("An idle time must be longer than 0 seconds.");
        if (!idleMonitor()->available())
            return IdleMonitor::unavailableText();
        break;
    }

    QString refusal;
    {
        // Raises m_arming for exactly the arm call and restores it when the scope ends, so the
        // armed signal this arm emits keeps the old condition. Its watches are stopped below, only
        // after the arm succeeded.
        const QScopedValueRollback<bool> arming(m_arming, true);
        refusal = m_surface.arm(action, latest);
    }
    if (!refusal.isEmpty())
        return refusal;
    m_watcher.stop();
    if (m_idle)
        m_idle->stop();
    m_condition = condition;
    m_met = false;
    m_surface.setConditionNote(QString());
    m_surface.setWaitingFor(QStringLiteral("or ") + describe(condition));
    // A process seen a moment ago that has ended meanwhile was seen ending.
    ProcessEndWatcher::Start started = ProcessEndWatcher::Start::Watching;
    if (condition.kind == Condition::Kind::ProcessEnds)
        started = m_watcher.watchProcess(condition.pid);
    else if (condition.kind == Condition::Kind::ProgramEnds)
        started = m_watcher.watchProgram(condition.programName);
    else
        idleMonitor()->start(condition.idleSeconds * 1000);
    // Unsupported takes back the arm made above, so the caller gets a refusal with nothing armed.
    if (started == ProcessEndWatcher::Start::Unsupported) {
        m_surface.disarm();
        return QStringLiteral("Vesperon cannot watch processes on this system.");
    }
    Q_EMIT changed();
    // Queued so that the caller gets its empty answer and changed goes out first. conditionMet
    // then runs from the event loop and moves the deadline as if the end had been seen.
    if (started == ProcessEndWatcher::Start::NoSuchProcess)
        QMetaObject::invokeMethod(this, &CountdownCondition::conditionMet, Qt::QueuedConnection);
    return {};
}

QString CountdownCondition::resume(const Condition &condition, bool met)
{
    // Clears whatever was held first, so a resume with Kind::None or on an unarmed surface returns
    // empty and leaves no condition.
    drop();
    if (condition.kind == Condition::Kind::None || !m_surface.isArmed())
        return {};
    m_condition = condition;
    m_met = met;
    // A met condition needs no watch; only its flag comes back, and changed goes out.
    if (met) {
        Q_EMIT changed();
        return {};
    }
    ProcessEndWatcher::Start started = ProcessEndWatcher::Start::Watching;
    if (condition.kind == Condition::Kind::ProcessEnds)
        started = m_watcher.watchProcess(condition.pid);
    else if (condition.kind == Condition::Kind::ProgramEnds)
        started = m_watcher.watchProgram(condition.programName);
    else if (!idleMonitor()->start(condition.idleSeconds * 1000))
        started = ProcessEndWatcher::Start::Unsupported;
    if (started != ProcessEndWatcher::Start::Watching) {
        // Example: for program ffmpeg, which has gone, the line reads "The countdown no longer
        // waits when ffmpeg ends: it was not seen ending; the deadline stays." An idle condition
        // always gets the desktop reason.
        const QString dropped = QStringLiteral("The countdown no longer waits %1: %2; the deadline stays.")
                                    .arg(describe(condition),
                                         condition.kind == Condition::Kind::Idle
                                             ? QStringLiteral("this desktop does not tell its idle time")
                                             : started == ProcessEndWatcher::Start::NoSuchProcess
                                             ? QStringLiteral("it was not seen ending")
                                             : QStringLiteral("processes cannot be watched here"));
        // Clears without drop and without changed; the caller gets the line instead.
        m_condition = {};
        m_met = false;
        return dropped;
    }
    m_surface.setWaitingFor(QStringLiteral("or ") + describe(condition));
    Q_EMIT changed();
    return {};
}

void CountdownCondition::conditionMet()
{
    // m_met makes every report after the first a no-op until a new condition is set.
    if (m_condition.kind == Condition::Kind::None || m_met || !m_surface.isArmed())
        return;
    m_met = true;
    m_watcher.stop();
    if (m_idle)
        m_idle->stop();
    m_surface.setWaitingFor(QString());
    // Example: met at 20:10:00.6 with the deadline at 21:00:00, this gives 20:11:00.6, which
    // rounds to 20:11:01, and the deadline moves there. With the deadline at 20:10:30 the deadline
    // stays and no note is set.
    const QDateTime oneMinute = CountdownMath::toWholeSecond(m_time->currentDateTime().addSecs(LastMinute));
    if (m_surface.deadline().isValid() && oneMinute < m_surface.deadline()) {
        QString refusal;
        {
            const QScopedValueRollback<bool> arming(m_arming, true);
            refusal = m_surface.arm(m_surface.action(), oneMinute);
        }
        // The note is set only if the surface took the new deadline. Otherwise the text under the
        // clock stays empty, because the waiting line was cleared above.
        if (refusal.isEmpty())
            m_surface.setConditionNote(metText());
    }
    // changed goes out whether or not the deadline moved, since m_met changed.
    Q_EMIT changed();
}

// The watch and both texts are cleared every time, but changed goes out only when a condition was
// held, so a second drop emits nothing.
void CountdownCondition::drop()
{
    m_watcher.stop();
    // The idle monitor is stopped only for an idle condition; the process watcher is stopped
    // whatever the kind.
    if (m_idle && m_condition.kind == Condition::Kind::Idle)
        m_idle->stop();
    m_surface.setWaitingFor(QString());
    m_surface.setConditionNote(QString());
    if (m_condition.kind == Condition::Kind::None)
        return;
    m_condition = {};
    m_met = false;
    Q_EMIT changed();
}

// Shown only after the deadline was pulled to one minute, hence the fixed "1 minute". Example:
// "Idle for 30 minutes: restarting in 1 minute". Every action but ShutDown reads as restarting.
QString CountdownCondition::metText() const
{
    QString what;
    switch (m_condition.kind) {
    case Condition::Kind::ProcessEnds:
        what = QStringLiteral("Process %1 has ended").arg(m_condition.pid);
        break;
    case Condition::Kind::ProgramEnds:
        what = QStringLiteral("%1 has ended").arg(m_condition.programName);
        break;
    case Condition::Kind::Idle:
        what = QStringLiteral("Idle for %1").arg(spanText(m_condition.idleSeconds));
        break;
    case Condition::Kind::None:
        return {};
    }
    return what
        + (m_surface.action() == Countdown::Action::ShutDown ? QStringLiteral(": shutting down in 1 minute")
                                                             : QStringLiteral(": restarting in 1 minute"));
}

QString CountdownCondition::describe(const Condition &condition)
{
    switch (condition.kind) {
    case Condition::Kind::ProcessEnds:
        return QStringLiteral("when process %1 ends").arg(condition.pid);
    case Condition::Kind::ProgramEnds:
        return QStringLiteral("when %1 ends").arg(condition.programName);
    case Condition::Kind::Idle:
        return QStringLiteral("after %1 idle").arg(spanText(condition.idleSeconds));
    case Condition::Kind::None:
        break;
    }
    return {};
}

// Example: 5430 gives 1 hour, 30 minutes and 30 seconds, which reads "1 hour 30 minutes 30
// seconds". 3600 gives "1 hour". 0 gives "0 seconds", because the seconds part is kept when
// nothing else was added.
QString CountdownCondition::spanText(qint64 seconds)
{
    QStringList parts;
    if (const qint64 hours = seconds / 3600)
        parts << plural(hours, QStringLiteral("hour"));
    if (const qint64 minutes = seconds % 3600 / 60)
        parts << plural(minutes, QStringLiteral("minute"));
    if (const qint64 rest = seconds % 60; rest || parts.isEmpty())
        parts << plural(rest, QStringLiteral("second"));
    return parts.join(u' ');
}
