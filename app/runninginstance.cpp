// SPDX-License-Identifier: GPL-3.0-or-later
#include "runninginstance.h"

#include "applicationproxy.h"
#include "controlproxy.h"
#include "countdownmath.h"
#include "dailyschedule.h"
#include "deadlinetext.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTextStream>

namespace {
constexpr int CallTimeout = 5000;
const QString NotRunning = QStringLiteral("No Vesperon is running in this session.");

// Events go on while waiting, so that a window in this very process can answer.
QString outcomeOf(const QDBusPendingCall &call)
{
    QDBusPendingCallWatcher watcher(call);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!watcher.isError())
        return {};
    const QDBusError error = watcher.error();
    return error.message().isEmpty() ? error.name() : error.message();
}

template<typename Proxy>
std::unique_ptr<Proxy> proxyOn(const QDBusConnection &bus)
{
    auto proxy = std::make_unique<Proxy>(RunningInstance::ServiceName, RunningInstance::ObjectPath, bus);
    proxy->setTimeout(CallTimeout);
    return proxy;
}

// The rest as the command line says it: "3 days 01:59:59" where the window shows " Tg. ".
QString remainingText(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const QString time = CountdownMath::FormatRemaining(qint32(seconds - days * 86400));
    if (days == 0)
        return time;
    return QString::number(days) + (days == 1 ? QStringLiteral(" day ") : QStringLiteral(" days ")) + time;
}
} // namespace

RunningInstance::RunningInstance(const QDBusConnection &bus)
    : m_bus(bus)
    , m_application(proxyOn<ApplicationProxy>(bus))
    , m_control(proxyOn<ControlProxy>(bus))
{
}

RunningInstance::~RunningInstance() = default;

bool RunningInstance::isRunning() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    const QDBusReply<bool> owned = m_bus.interface()->isServiceRegistered(ServiceName);
    return owned.isValid() && owned.value();
}

QString RunningInstance::activate(const QVariantMap &platformData)
{
    return isRunning() ? outcomeOf(m_application->Activate(platformData)) : NotRunning;
}

QString RunningInstance::arm(StartOptions::Action action, const QDateTime &deadline)
{
    return isRunning() ? outcomeOf(m_control->Arm(DeadlineText::actionName(action), DeadlineText::isoText(deadline)))
                       : NotRunning;
}

QString RunningInstance::disarm()
{
    return isRunning() ? outcomeOf(m_control->Disarm()) : NotRunning;
}

QString RunningInstance::postpone(qint64 seconds)
{
    return isRunning() ? outcomeOf(m_control->Postpone(uint(seconds))) : NotRunning;
}

QString RunningInstance::retry()
{
    return isRunning() ? outcomeOf(m_control->Retry()) : NotRunning;
}

QString RunningInstance::armAsGiven(const StartOptions &options)
{
    if (!isRunning())
        return NotRunning;
    const QString action = DeadlineText::actionName(options.action());
    if (options.dailyChange() == StartOptions::DailyChange::Set) {
        QString error = outcomeOf(m_control->SetDaily(action, DailySchedule::timeText(options.dailyTime())));
        if (error.isEmpty() && options.skipsNext())
            error = outcomeOf(m_control->SkipNext());
        return error;
    }
    const StartOptions::Condition condition = options.condition();
    const QString latest = DeadlineText::isoText(options.deadline());
    switch (condition.kind) {
    case StartOptions::Condition::Kind::ProcessEnds:
        return outcomeOf(m_control->ArmWhenEnds(action, QString::number(condition.pid), latest));
    case StartOptions::Condition::Kind::ProgramEnds:
        return outcomeOf(m_control->ArmWhenEnds(action, condition.programName, latest));
    case StartOptions::Condition::Kind::Idle:
        return outcomeOf(m_control->ArmWhenIdle(action, condition.idleSeconds, latest));
    case StartOptions::Condition::Kind::None:
        break;
    }
    return arm(options.action(), options.deadline());
}

QString RunningInstance::changeDaily(StartOptions::DailyChange change)
{
    if (!isRunning())
        return NotRunning;
    if (change == StartOptions::DailyChange::SkipNext)
        return outcomeOf(m_control->SkipNext());
    if (change == StartOptions::DailyChange::Cancel)
        return outcomeOf(m_control->CancelDaily());
    return disarm();
}

QString RunningInstance::status(Status *status)
{
    if (!isRunning())
        return NotRunning;
    // All four in one call of the standard properties interface, so that they belong together;
    // qdbusxml2cpp makes no proxy for the standard interfaces.
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        ServiceName, ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << m_control->interface();
    getAll.setAutoStartService(false);
    QDBusPendingReply<QVariantMap> reply = m_bus.asyncCall(getAll, CallTimeout);
    if (const QString error = outcomeOf(reply); !error.isEmpty())
        return error;
    const QVariantMap properties = reply.value();
    status->armed = properties.value(QStringLiteral("Armed")).toBool();
    status->action = properties.value(QStringLiteral("Action")).toString();
    status->deadline = DeadlineText::fromIsoText(properties.value(QStringLiteral("Deadline")).toString());
    status->remaining = properties.value(QStringLiteral("Remaining"), -1).toLongLong();
    status->refusal = properties.value(QStringLiteral("Refusal")).toString();
    status->backstop = properties.value(QStringLiteral("Backstop")).toString();
    status->condition = properties.value(QStringLiteral("Condition")).toString();
    return {};
}

QString RunningInstance::statusText(const Status &status)
{
    if (!status.armed)
        return QStringLiteral("disarmed");
    QString text = status.action + QStringLiteral(" at ") + DeadlineText::shownText(status.deadline);
    if (!status.refusal.isEmpty())
        text += QStringLiteral(", refused: ") + status.refusal;
    else if (status.remaining >= 0)
        text += QStringLiteral(", ") + remainingText(status.remaining) + QStringLiteral(" left");
    if (status.condition.startsWith(QLatin1String("met: ")))
        text += QStringLiteral(" (") + status.condition + QLatin1Char(')');
    else if (!status.condition.isEmpty())
        text += QStringLiteral(" or ") + status.condition;
    if (!status.backstop.isEmpty())
        text += QStringLiteral(", logind's backstop: ") + status.backstop;
    return text;
}

int RunningInstance::carryOut(const StartOptions &options, QTextStream &out, QTextStream &err)
{
    QString error;
    switch (options.request()) {
    case StartOptions::Request::Status: {
        Status current;
        error = status(&current);
        if (!error.isEmpty())
            break;
        if (!current.armed) {
            out << "disarmed\n";
            return 1;
        }
        out << statusText(current) << '\n';
        return 0;
    }
    case StartOptions::Request::Arm:
        error = armAsGiven(options);
        break;
    case StartOptions::Request::Postpone:
        error = postpone(options.postponeSeconds());
        break;
    case StartOptions::Request::Cancel:
        error =
            options.dailyChange() == StartOptions::DailyChange::None ? disarm() : changeDaily(options.dailyChange());
        break;
    case StartOptions::Request::Retry:
        error = retry();
        break;
    case StartOptions::Request::Open:
        error = activate(platformDataOfThisStart());
        break;
    case StartOptions::Request::Help:
    case StartOptions::Request::Version:
        break;
    }
    if (error.isEmpty())
        return 0;
    err << "vesperon: " << error << '\n';
    return 2;
}

QVariantMap RunningInstance::platformDataOfThisStart()
{
    QVariantMap data;
    if (const QByteArray id = qgetenv("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), QString::fromUtf8(id));
    if (const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(QStringLiteral("activation-token"), QString::fromUtf8(token));
    return data;
}
