// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlservice.h"

#include "applicationadaptor.h"
#include "countdowncondition.h"
#include "countdownmath.h"
#include "countdownsurface.h"
#include "dailykeeper.h"
#include "dailyschedule.h"
#include "deadlinetext.h"
#include "runninginstance.h"
#include "vesperon1adaptor.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {
const QString Refused = QStringLiteral("org.vesperon.Vesperon1.Error.Refused");
const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
constexpr uint DefaultPostpone = 600;

void takeActivationToken(const QVariantMap &platformData)
{
    // A launcher's token lets the window come forward past focus-stealing prevention.
    if (const QString id = platformData.value(QStringLiteral("desktop-startup-id")).toString(); !id.isEmpty())
        qputenv("DESKTOP_STARTUP_ID", id.toUtf8());
    if (const QString token = platformData.value(QStringLiteral("activation-token")).toString(); !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
} // namespace

ControlService::ControlService(CountdownSurface &surface, QObject *parent)
    : QObject(parent)
    , m_surface(surface)
{
    new ApplicationAdaptor(this);
    new Vesperon1Adaptor(this);
    m_announced = properties();
    connect(&m_surface, &CountdownSurface::changed, this, &ControlService::announceChanges);
}

bool ControlService::exportOn(const QDBusConnection &bus)
{
    m_bus = bus;
    return m_bus.registerObject(RunningInstance::ObjectPath, this, QDBusConnection::ExportAdaptors);
}

bool ControlService::armed() const
{
    return m_surface.isArmed();
}

QString ControlService::action() const
{
    return m_surface.isArmed() ? DeadlineText::actionName(m_surface.action()) : QString();
}

QString ControlService::deadline() const
{
    return m_surface.isArmed() ? DeadlineText::isoText(m_surface.deadline()) : QString();
}

qlonglong ControlService::remaining() const
{
    return m_surface.remaining();
}

QString ControlService::refusal() const
{
    return m_surface.refusal();
}

QString ControlService::backstop() const
{
    return m_surface.backstop();
}

QVariantMap ControlService::properties() const
{
    return {{QStringLiteral("Armed"), armed()},         {QStringLiteral("Action"), action()},
            {QStringLiteral("Deadline"), deadline()},   {QStringLiteral("Remaining"), remaining()},
            {QStringLiteral("Refusal"), refusal()},     {QStringLiteral("Backstop"), backstop()},
            {QStringLiteral("Condition"), condition()}, {QStringLiteral("Daily"), daily()}};
}

void ControlService::attach(CountdownCondition &condition, DailyKeeper &daily)
{
    m_condition = &condition;
    m_daily = &daily;
    connect(m_condition, &CountdownCondition::changed, this, &ControlService::announceChanges);
    connect(m_daily, &DailyKeeper::changed, this, &ControlService::announceChanges);
    announceChanges();
}

QString ControlService::condition() const
{
    if (!m_condition)
        return {};
    const QString described = CountdownCondition::describe(m_condition->condition());
    return m_condition->isMet() && !described.isEmpty() ? QStringLiteral("met: ") + described : described;
}

QString ControlService::daily() const
{
    return m_daily ? m_daily->description() : QString();
}

void ControlService::announceChanges()
{
    const QVariantMap now = properties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    if (changed.isEmpty() || !m_bus.isConnected())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(RunningInstance::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << RunningInstance::ControlInterface << changed << QStringList();
    m_bus.send(signal);
}

void ControlService::failWith(const QString &errorName, const QString &text)
{
    if (calledFromDBus())
        sendErrorReply(errorName, text);
}

std::optional<Countdown::Action> ControlService::actionOf(const QString &action)
{
    const std::optional<Countdown::Action> named = DeadlineText::actionNamed(action);
    if (!named)
        failWith(InvalidArgs,
                 QStringLiteral("The action is \"%1\" or \"%2\", not \"%3\".")
                     .arg(DeadlineText::actionName(Countdown::Action::ShutDown),
                          DeadlineText::actionName(Countdown::Action::Restart), action));
    return named;
}

QDateTime ControlService::latestOf(const QString &latest)
{
    if (latest.isEmpty())
        return CountdownMath::toWholeSecond(QDateTime::currentDateTime().addSecs(3600));
    const QDateTime end = DeadlineText::fromIsoText(latest);
    if (!end.isValid())
        failWith(InvalidArgs,
                 QStringLiteral("The deadline \"%1\" is not an ISO 8601 local date and time.").arg(latest));
    return end;
}

void ControlService::Arm(const QString &action, const QString &deadline)
{
    const std::optional<Countdown::Action> armed = actionOf(action);
    if (!armed)
        return;
    const QDateTime end = DeadlineText::fromIsoText(deadline);
    if (!end.isValid())
        return failWith(InvalidArgs,
                        QStringLiteral("The deadline \"%1\" is not an ISO 8601 local date and time.").arg(deadline));
    if (const QString refusal = m_surface.arm(*armed, end); !refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::Disarm()
{
    m_surface.disarm();
}

void ControlService::Postpone(uint seconds)
{
    if (const QString refusal = m_surface.postpone(seconds); !refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::Retry()
{
    if (const QString refusal = m_surface.retry(); !refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::Activate(const QVariantMap &platformData)
{
    takeActivationToken(platformData);
    m_surface.activate();
}

void ControlService::Open(const QStringList &, const QVariantMap &platformData)
{
    Activate(platformData);
}

void ControlService::ActivateAction(const QString &actionName, const QVariantList &parameter,
                                    const QVariantMap &platformData)
{
    takeActivationToken(platformData);
    if (actionName == u"cancel")
        return Disarm();
    if (actionName == u"postpone") {
        bool ok = true;
        QVariant given = parameter.value(0, DefaultPostpone);
        if (given.canConvert<QDBusVariant>())
            given = given.value<QDBusVariant>().variant();
        const uint seconds = given.toUInt(&ok);
        if (!ok)
            return failWith(InvalidArgs, QStringLiteral("postpone takes a number of seconds."));
        return Postpone(seconds);
    }
    failWith(InvalidArgs, QStringLiteral("There is no action \"%1\".").arg(actionName));
}

void ControlService::ArmWhenEnds(const QString &action, const QString &process, const QString &latest)
{
    const std::optional<Countdown::Action> armed = actionOf(action);
    if (!armed)
        return;
    CountdownCondition::Condition condition;
    bool isPid = false;
    const qint64 pid = process.toLongLong(&isPid);
    if (isPid && pid > 0 && !process.startsWith(u'+')) {
        condition = {CountdownCondition::Condition::Kind::ProcessEnds, pid, {}, 0};
    } else if (!process.isEmpty() && !process.contains(u'/')) {
        condition = {CountdownCondition::Condition::Kind::ProgramEnds, 0, process, 0};
    } else {
        return failWith(InvalidArgs,
                        QStringLiteral("The process is a process id or a program name, not \"%1\".").arg(process));
    }
    const QDateTime end = latestOf(latest);
    if (!end.isValid())
        return;
    if (!m_condition)
        return failWith(Refused, QStringLiteral("Vesperon cannot wait for a process here."));
    if (const QString refusal = m_condition->armWhen(*armed, end, condition); !refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::ArmWhenIdle(const QString &action, qlonglong idleSeconds, const QString &latest)
{
    const std::optional<Countdown::Action> armed = actionOf(action);
    if (!armed)
        return;
    if (idleSeconds <= 0)
        return failWith(InvalidArgs, QStringLiteral("The idle time is a positive number of seconds."));
    const QDateTime end = latestOf(latest);
    if (!end.isValid())
        return;
    if (!m_condition)
        return failWith(Refused, QStringLiteral("Vesperon cannot wait for an idle desktop here."));
    const CountdownCondition::Condition condition{CountdownCondition::Condition::Kind::Idle, 0, {}, idleSeconds};
    if (const QString refusal = m_condition->armWhen(*armed, end, condition); !refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::SetDaily(const QString &action, const QString &time)
{
    const std::optional<Countdown::Action> armed = actionOf(action);
    if (!armed)
        return;
    const QTime at = DailySchedule::parseTime(time);
    if (!at.isValid())
        return failWith(InvalidArgs, QStringLiteral("Cannot read the time \"%1\" (try 23:30 or 7:05).").arg(time));
    if (!m_daily)
        return failWith(Refused, QStringLiteral("Vesperon keeps no daily schedule here."));
    if (const QString refusal = m_daily->set(*armed, at); !refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::SkipNext()
{
    const QString refusal = m_daily ? m_daily->skipNext() : QStringLiteral("No daily shut down or restart is set.");
    if (!refusal.isEmpty())
        failWith(Refused, refusal);
}

void ControlService::CancelDaily()
{
    const QString refusal = m_daily ? m_daily->cancel() : QStringLiteral("No daily shut down or restart is set.");
    if (!refusal.isEmpty())
        failWith(Refused, refusal);
}
