// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlservice.h"

#include "applicationadaptor.h"
#include "countdownsurface.h"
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
    return {{QStringLiteral("Armed"), armed()},       {QStringLiteral("Action"), action()},
            {QStringLiteral("Deadline"), deadline()}, {QStringLiteral("Remaining"), remaining()},
            {QStringLiteral("Refusal"), refusal()},   {QStringLiteral("Backstop"), backstop()}};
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

void ControlService::Arm(const QString &action, const QString &deadline)
{
    const std::optional<Countdown::Action> armed = DeadlineText::actionNamed(action);
    if (!armed)
        return failWith(InvalidArgs,
                        QStringLiteral("The action is \"%1\" or \"%2\", not \"%3\".")
                            .arg(DeadlineText::actionName(Countdown::Action::ShutDown),
                                 DeadlineText::actionName(Countdown::Action::Restart), action));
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
