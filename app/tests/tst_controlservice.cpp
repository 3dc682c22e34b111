// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowfixture.h"
#include "surfacestandin.h"
#include <runninginstance.h>

#include <autostartentry.h>
#include <controlservice.h>
#include <countdowncondition.h>
#include <dailykeeper.h>
#include <idlesource.h>
#include <privatebus.h>
#include <runninginstance.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace MainWindowTest;

namespace {
const QString ServiceBus = QStringLiteral("vesperon-service");
const QString ClientBus = QStringLiteral("vesperon-client");
} // namespace

// Vesperon's control interface over a private session bus that the test starts: the window (with a
// clock that moves only when told) answers on one connection, the test calls from another and
// also starts the real program as a client, so every call is a real round trip.
class tst_ControlService : public QObject
{
    Q_OBJECT

public:
    // Records PropertiesChanged of the control interface.
    struct Listener;

private Q_SLOTS:
    void statusLine_data();
    void statusLine();
    void initTestCase();
    void cleanupTestCase();
    void arm_data();
    void arm();
    void postponeGivesTheWarningsAgain();
    void disarmAndActions();
    void propertiesChangedReachAListener();
    void commandLineTalksToTheRunningWindow();
    void secondStartBringsTheWindowForward();
    void answersThroughTheSurfaceAlone();
    void conditionsAndDaily();
    void commandLineSetsConditionsAndDaily();

private:
    struct Service
    {
        explicit Service(const QTime &start)
            : window(start)
            , control(window.window->surface())
        {
            const QDBusConnection bus = QDBusConnection(ServiceBus);
            control.exportOn(bus);
            QDBusConnection(ServiceBus).registerService(RunningInstance::ServiceName);
        }
        ~Service()
        {
            QDBusConnection(ServiceBus).unregisterObject(RunningInstance::ObjectPath);
            QDBusConnection(ServiceBus).unregisterService(RunningInstance::ServiceName);
        }
        Fixture window;
        ControlService control;
    };

    // The same with what the countdown waits for and the daily schedule attached, the schedule's
    // autostart entry in a folder of its own.
    struct FullService : Service
    {
        explicit FullService(const QTime &start)
            : Service(start)
        {
            control.attach(condition, daily);
        }
        QTemporaryDir config;
        CountdownCondition condition{window.window->surface(), [] { return std::unique_ptr<IdleSource>(); },
                                     &window.time};
        DailyKeeper daily{window.window->surface(),
                          AutostartEntry(config.filePath(QStringLiteral("org.vesperon.Vesperon-daily.desktop")), false),
                          QStringLiteral("/usr/bin/vesperon"), &window.time};
    };

    QVariant property(const QString &name);
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {});
    void runClient(const QStringList &arguments, int *exitCode, QString *output);

    std::unique_ptr<PrivateBus> m_bus;
    QTemporaryDir m_runtime;
};

void tst_ControlService::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->error()));
    QVERIFY(QDBusConnection::connectToBus(m_bus->address(), ServiceBus).isConnected());
    QVERIFY(QDBusConnection::connectToBus(m_bus->address(), ClientBus).isConnected());
}

void tst_ControlService::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(ServiceBus);
    QDBusConnection::disconnectFromBus(ClientBus);
    m_bus.reset();
}

QDBusMessage tst_ControlService::call(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(RunningInstance::ServiceName, RunningInstance::ObjectPath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection(ClientBus).call(message, QDBus::BlockWithGui, 5000);
}

QVariant tst_ControlService::property(const QString &name)
{
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {RunningInstance::ControlInterface, name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

void tst_ControlService::runClient(const QStringList &arguments, int *exitCode, QString *output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/vesperon-test-system-bus"));
    environment.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_runtime.path() + QStringLiteral("/state"));
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(VESPERON_BINARY), arguments);
    // The window in this process answers the client's calls meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 20000);
    *exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    *output = QString::fromLocal8Bit(client.readAllStandardOutput() + client.readAllStandardError());
}

void tst_ControlService::arm_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("deadline");
    QTest::addColumn<QString>("error"); // empty: armed
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("label"); // after the first tick

    QTest::newRow("shutdown") << "shutdown"
                              << "2026-12-10T10:10:00"
                              << "" << 0 << "Time until Shutdown: 00:10:00";
    QTest::newRow("restart tomorrow") << "restart"
                                      << "2026-12-11T10:00:00"
                                      << "" << 1 << "Time until Restart: 1 Tg. 00:00:00";
    QTest::newRow("past") << "shutdown"
                          << "2026-12-10T09:59:00"
                          << "org.vesperon.Vesperon1.Error.Refused" << 2 << "";
    QTest::newRow("this very second") << "shutdown"
                                      << "2026-12-10T10:00:00"
                                      << "org.vesperon.Vesperon1.Error.Refused" << 2 << "";
    QTest::newRow("too far ahead") << "restart"
                                   << "2095-12-10T10:00:00"
                                   << "org.vesperon.Vesperon1.Error.Refused" << 2 << "";
    QTest::newRow("unknown action") << "halt"
                                    << "2026-12-10T10:10:00"
                                    << "org.freedesktop.DBus.Error.InvalidArgs" << 2 << "";
    QTest::newRow("not a date") << "shutdown"
                                << "tonight"
                                << "org.freedesktop.DBus.Error.InvalidArgs" << 2 << "";
    QTest::newRow("not local time") << "shutdown"
                                    << "2026-12-10T10:10:00Z"
                                    << "org.freedesktop.DBus.Error.InvalidArgs" << 2 << "";
}

void tst_ControlService::arm()
{
    QFETCH(QString, action);
    QFETCH(QString, deadline);
    QFETCH(QString, error);
    QFETCH(int, option);
    QFETCH(QString, label);

    Service service(QTime(10, 0));
    Fixture &f = service.window;
    const QVariant dateBefore = Access::dateEdit(*f.window)->property("Value");
    const QVariant timeBefore = Access::timeEdit(*f.window)->property("SecondsPastMidnight");

    const QDBusMessage reply = call(RunningInstance::ControlInterface, QStringLiteral("Arm"), {action, deadline});
    QCOMPARE(reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString(), error);
    QVERIFY(f.option(option)->isChecked());
    if (!error.isEmpty()) {
        // A refused arming changes nothing.
        QCOMPARE(Access::dateEdit(*f.window)->property("Value"), dateBefore);
        QCOMPARE(Access::timeEdit(*f.window)->property("SecondsPastMidnight"), timeBefore);
        QVERIFY(f.played().isEmpty());
        return;
    }
    // Armed as a user arms: the arm sound, the pistol, the timer.
    QCOMPARE(f.played(), QStringList{QStringLiteral("skill.wav")});
    QVERIFY(f.pistol()->isVisibleTo(f.window.get()));
    QVERIFY(Access::timTControl(*f.window)->isActive());
    QCOMPARE(f.window->surface().deadline(), QDateTime::fromString(deadline, Qt::ISODate));
    f.tick();
    QCOMPARE(f.remainsText(), label);
}

void tst_ControlService::postponeGivesTheWarningsAgain()
{
    Service service(QTime(10, 0));
    Fixture &f = service.window;
    QCOMPARE(call(RunningInstance::ControlInterface, QStringLiteral("Arm"), {"shutdown", "2026-12-10T10:03:20"}).type(),
             QDBusMessage::ReplyMessage);
    f.player.clear();
    f.run(25);
    QCOMPARE(f.played(), QStringList{QStringLiteral("s3mins.wav (wait)")});

    QCOMPARE(
        call(RunningInstance::ControlInterface, QStringLiteral("Postpone"), {QVariant::fromValue(uint(600))}).type(),
        QDBusMessage::ReplyMessage);
    QCOMPARE(f.window->surface().deadline(), QDateTime(Today, QTime(10, 13, 20)));
    f.player.clear();
    f.run(10 * 60 + 1);
    QCOMPARE(f.played(), QStringList{QStringLiteral("s3mins.wav (wait)")});
    f.run(120);
    QCOMPARE(f.played(), (QStringList{QStringLiteral("s3mins.wav (wait)"), QStringLiteral("s1min.wav (wait)")}));
    f.run(61);
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));

    // Nothing to postpone once the countdown has ended.
    const QDBusMessage late =
        call(RunningInstance::ControlInterface, QStringLiteral("Postpone"), {QVariant::fromValue(uint(60))});
    QCOMPARE(late.errorName(), QStringLiteral("org.vesperon.Vesperon1.Error.Refused"));
}

void tst_ControlService::disarmAndActions()
{
    Service service(QTime(10, 0));
    Fixture &f = service.window;
    const QString application = QStringLiteral("org.freedesktop.Application");

    // Postponing needs an armed countdown.
    QCOMPARE(
        call(application, QStringLiteral("ActivateAction"), {"postpone", QVariantList{}, QVariantMap{}}).errorName(),
        QStringLiteral("org.vesperon.Vesperon1.Error.Refused"));

    call(RunningInstance::ControlInterface, QStringLiteral("Arm"), {"restart", "2026-12-10T11:00:00"});
    QVERIFY(f.option(1)->isChecked());
    QCOMPARE(call(application, QStringLiteral("ActivateAction"), {"postpone", QVariantList{}, QVariantMap{}}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(f.window->surface().deadline(), QDateTime(Today, QTime(11, 10)));
    QCOMPARE(call(application, QStringLiteral("ActivateAction"),
                  {"postpone", QVariantList{QVariant::fromValue(QDBusVariant(uint(50)))}, QVariantMap{}})
                 .type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(f.window->surface().deadline(), QDateTime(Today, QTime(11, 10, 50)));

    f.player.clear();
    QCOMPARE(call(application, QStringLiteral("ActivateAction"), {"cancel", QVariantList{}, QVariantMap{}}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(f.option(2)->isChecked());
    QCOMPARE(f.played(), QStringList{QStringLiteral("ssurvive.wav")});
    QVERIFY(!Access::timTControl(*f.window)->isActive());

    QCOMPARE(
        call(application, QStringLiteral("ActivateAction"), {"explode", QVariantList{}, QVariantMap{}}).errorName(),
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

    call(RunningInstance::ControlInterface, QStringLiteral("Arm"), {"shutdown", "2026-12-10T11:00:00"});
    QVERIFY(f.option(0)->isChecked());
    call(RunningInstance::ControlInterface, QStringLiteral("Disarm"));
    QVERIFY(f.option(2)->isChecked());
    f.run(3700);
    QCOMPARE(f.requests(), QString());
}

struct tst_ControlService::Listener : QObject
{
    Q_OBJECT
public:
    QList<QVariantMap> changes;
public Q_SLOTS:
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &)
    {
        if (interface == RunningInstance::ControlInterface)
            changes.append(properties);
    }
};

void tst_ControlService::propertiesChangedReachAListener()
{
    Service service(QTime(10, 0));
    Fixture &f = service.window;
    Listener listener;
    QVERIFY(QDBusConnection(ClientBus).connect(
        RunningInstance::ServiceName, RunningInstance::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), &listener, SLOT(changed(QString, QVariantMap, QStringList))));

    call(RunningInstance::ControlInterface, QStringLiteral("Arm"), {"shutdown", "2026-12-10T10:00:03"});
    QTRY_COMPARE(listener.changes.size(), 1);
    QCOMPARE(listener.changes.at(0).value(QStringLiteral("Armed")).toBool(), true);
    QCOMPARE(listener.changes.at(0).value(QStringLiteral("Action")).toString(), QStringLiteral("shutdown"));
    QCOMPARE(listener.changes.at(0).value(QStringLiteral("Deadline")).toString(),
             QStringLiteral("2026-12-10T10:00:03"));
    QCOMPARE(listener.changes.at(0).value(QStringLiteral("Remaining")).toLongLong(), 3);

    // One change a second while the countdown runs, and only what changed.
    f.run(1);
    QTRY_COMPARE(listener.changes.size(), 2);
    QCOMPARE(listener.changes.at(1), (QVariantMap{{QStringLiteral("Remaining"), qlonglong(2)}}));

    call(RunningInstance::ControlInterface, QStringLiteral("Disarm"));
    QTRY_COMPARE(listener.changes.size(), 3);
    QCOMPARE(listener.changes.at(2).value(QStringLiteral("Armed")).toBool(), false);
    QCOMPARE(listener.changes.at(2).value(QStringLiteral("Action")).toString(), QString());
    QCOMPARE(listener.changes.at(2).value(QStringLiteral("Remaining")).toLongLong(), -1);

    QDBusConnection(ClientBus).disconnect(
        RunningInstance::ServiceName, RunningInstance::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), &listener, SLOT(changed(QString, QVariantMap, QStringList)));
}

void tst_ControlService::commandLineTalksToTheRunningWindow()
{
    // The client reads times against the real clock: the window's clock starts at the real now.
    Service service(QTime(10, 0));
    Fixture &f = service.window;
    const QDateTime now = QDateTime::currentDateTime();
    f.time.setCurrentDateTime(now);
    // Two days and an hour ahead, to the second, whatever the time of day the test runs at.
    const QDateTime deadline =
        QDateTime(now.date().addDays(2), QTime(now.time().hour(), now.time().minute(), now.time().second()))
            .addSecs(3600);

    int exitCode = -1;
    QString output;
    runClient({QStringLiteral("--status")}, &exitCode, &output);
    QCOMPARE(output, QStringLiteral("disarmed\n"));
    QCOMPARE(exitCode, 1);

    runClient({QStringLiteral("--restart-at"), deadline.toString(Qt::ISODate)}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QVERIFY(f.option(1)->isChecked());
    QCOMPARE(f.window->surface().deadline(), deadline);

    runClient({QStringLiteral("--status")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QVERIFY2(output.startsWith(QStringLiteral("restart at ") + deadline.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               + QStringLiteral(", 2 days ")),
             qPrintable(output));

    runClient({QStringLiteral("--postpone"), QStringLiteral("1h30m")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QCOMPARE(f.window->surface().deadline(), deadline.addSecs(5400));

    runClient({QStringLiteral("--shutdown-in"), QStringLiteral("45m")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QVERIFY(f.option(0)->isChecked());
    QVERIFY(qAbs(f.window->surface().deadline().secsTo(now.addSecs(2700))) < 60);

    runClient({QStringLiteral("--cancel")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QVERIFY(f.option(2)->isChecked());

    runClient({QStringLiteral("--postpone"), QStringLiteral("10m")}, &exitCode, &output);
    QCOMPARE(exitCode, 2);
    QCOMPARE(output, QStringLiteral("vesperon: Vesperon is not counting down.\n"));

    // A deadline of the window's clock that the client's clock thinks still ahead.
    f.time.setCurrentDateTime(now.addDays(3));
    runClient({QStringLiteral("--shutdown-at"), deadline.toString(Qt::ISODate)}, &exitCode, &output);
    QCOMPARE(exitCode, 2);
    QVERIFY2(output.contains(QStringLiteral("has passed")), qPrintable(output));
    QVERIFY(f.option(2)->isChecked());
    QCOMPARE(f.requests(), QString());
}

void tst_ControlService::secondStartBringsTheWindowForward()
{
    Service service(QTime(10, 0));
    Fixture &f = service.window;
    f.window->show();
    f.window->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(f.window->windowState() & Qt::WindowMinimized);

    int exitCode = -1;
    QString output;
    runClient({QStringLiteral("--dry-run")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QCOMPARE(output, QString());
    QTRY_VERIFY(!(f.window->windowState() & Qt::WindowMinimized));
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.requests(), QString());
}

// No window: the service asks and reads through the countdown's surface only.
void tst_ControlService::answersThroughTheSurfaceAlone()
{
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    ControlService control(surface);
    QVERIFY(control.exportOn(QDBusConnection(ServiceBus)));
    QVERIFY(QDBusConnection(ServiceBus).registerService(RunningInstance::ServiceName));
    const auto unexport = qScopeGuard([] {
        QDBusConnection(ServiceBus).unregisterObject(RunningInstance::ObjectPath);
        QDBusConnection(ServiceBus).unregisterService(RunningInstance::ServiceName);
    });
    RunningInstance client{QDBusConnection(ClientBus)};

    QCOMPARE(client.arm(Countdown::Action::Restart, QDateTime(Today, QTime(10, 10))), QString());
    RunningInstance::Status status;
    QCOMPARE(client.status(&status), QString());
    QCOMPARE(status.armed, true);
    QCOMPARE(status.action, QStringLiteral("restart"));
    QCOMPARE(status.deadline, QDateTime(Today, QTime(10, 10)));
    QCOMPARE(status.remaining, 600);

    window.refusal = QStringLiteral("The deadline 2026-12-10 10:20:00 lies too far ahead.");
    QCOMPARE(client.postpone(600), window.refusal);
    window.refusal.clear();
    QCOMPARE(call(QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"),
                  {QStringLiteral("postpone"), QVariant::fromValue(QVariantList{}), QVariantMap()})
                 .type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(client.status(&status), QString());
    QCOMPARE(status.deadline, QDateTime(Today, QTime(10, 20)));
    QCOMPARE(status.backstop, QString());
    QCOMPARE(RunningInstance::statusText(status), QStringLiteral("restart at 2026-12-10 10:20:00, 00:20:00 left"));
    surface.setBackstop(QStringLiteral("a restart at 2026-12-10 10:25:00"));
    QCOMPARE(client.status(&status), QString());
    QCOMPARE(status.backstop, QStringLiteral("a restart at 2026-12-10 10:25:00"));
    QCOMPARE(RunningInstance::statusText(status),
             QStringLiteral("restart at 2026-12-10 10:20:00, 00:20:00 left, logind's backstop: a restart at "
                            "2026-12-10 10:25:00"));
    QCOMPARE(client.activate({}), QString());
    QCOMPARE(client.disarm(), QString());
    QCOMPARE(client.status(&status), QString());
    QCOMPARE(status.armed, false);
    QCOMPARE(status.remaining, -1);
    QCOMPARE(window.requests,
             (QStringList{"arm restart 2026-12-10T10:10:00", "postpone 600", "postpone 600", "activate", "disarm"}));
}

void tst_ControlService::conditionsAndDaily()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("/usr/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(sleeper.waitForStarted(5000));
    const QString pid = QString::number(sleeper.processId());
    FullService service(QTime(10, 0));
    Fixture &f = service.window;
    CountdownSurface &surface = f.window->surface();
    QCOMPARE(property(QStringLiteral("Condition")).toString(), QString());
    QCOMPARE(property(QStringLiteral("Daily")).toString(), QString());

    const QString control = RunningInstance::ControlInterface;
    QDBusMessage reply = call(control, QStringLiteral("ArmWhenEnds"), {"restart", pid, "2026-12-10T11:00:00"});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QVERIFY(f.option(1)->isChecked());
    QCOMPARE(surface.deadline(), QDateTime(Today, QTime(11, 0)));
    QCOMPARE(property(QStringLiteral("Condition")).toString(), QStringLiteral("when process %1 ends").arg(pid));
    f.run(5);
    sleeper.kill();
    sleeper.waitForFinished(5000);
    QTRY_COMPARE(property(QStringLiteral("Condition")).toString(),
                 QStringLiteral("met: when process %1 ends").arg(pid));
    QCOMPARE(surface.deadline(), QDateTime(Today, QTime(10, 1, 5)));

    const struct
    {
        const char *method;
        QVariantList arguments;
        const char *error;
        const char *message;
    } refused[] = {
        {"ArmWhenEnds",
         {"shutdown", "999999999", ""},
         "org.vesperon.Vesperon1.Error.Refused",
         "No process 999999999 runs."},
        {"ArmWhenEnds",
         {"shutdown", "/usr/bin/x", ""},
         "org.freedesktop.DBus.Error.InvalidArgs",
         "The process is a process id or a program name, not \"/usr/bin/x\"."},
        {"ArmWhenEnds",
         {"halt", pid, ""},
         "org.freedesktop.DBus.Error.InvalidArgs",
         "The action is \"shutdown\" or \"restart\", not \"halt\"."},
        {"ArmWhenIdle",
         {"shutdown", qlonglong(1800), ""},
         "org.vesperon.Vesperon1.Error.Refused",
         "This desktop does not tell how long it has been idle, so Vesperon cannot wait for it."},
        {"ArmWhenIdle",
         {"shutdown", qlonglong(0), ""},
         "org.freedesktop.DBus.Error.InvalidArgs",
         "The idle time is a positive number of seconds."},
        {"SetDaily",
         {"shutdown", "25:00"},
         "org.freedesktop.DBus.Error.InvalidArgs",
         "Cannot read the time \"25:00\" (try 23:30 or 7:05)."},
        {"SkipNext", {}, "org.vesperon.Vesperon1.Error.Refused", "No daily shut down or restart is set."},
        {"CancelDaily", {}, "org.vesperon.Vesperon1.Error.Refused", "No daily shut down or restart is set."},
    };
    for (const auto &r : refused) {
        reply = call(control, QLatin1String(r.method), r.arguments);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QLatin1String(r.error));
        QCOMPARE(reply.errorMessage(), QLatin1String(r.message));
    }
    // Nothing refused changed the countdown.
    QCOMPARE(surface.deadline(), QDateTime(Today, QTime(10, 1, 5)));

    reply = call(control, QStringLiteral("SetDaily"), {"shutdown", "23:30"});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(property(QStringLiteral("Daily")).toString(), QStringLiteral("shutdown 23:30"));
    QCOMPARE(property(QStringLiteral("Condition")).toString(), QString());
    QCOMPARE(surface.deadline(), QDateTime(Today, QTime(23, 30)));
    QVERIFY(QFile::exists(service.config.filePath(QStringLiteral("org.vesperon.Vesperon-daily.desktop"))));
    QCOMPARE(call(control, QStringLiteral("SkipNext")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(surface.deadline(), QDateTime(Today.addDays(1), QTime(23, 30)));
    QCOMPARE(call(control, QStringLiteral("CancelDaily")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(property(QStringLiteral("Daily")).toString(), QString());
    QVERIFY(f.option(2)->isChecked());
    QVERIFY(!QFile::exists(service.config.filePath(QStringLiteral("org.vesperon.Vesperon-daily.desktop"))));
    QCOMPARE(f.requests(), QString());
}

void tst_ControlService::commandLineSetsConditionsAndDaily()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("/usr/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(sleeper.waitForStarted(5000));
    FullService service(QTime(10, 0));
    Fixture &f = service.window;
    const QDateTime now = QDateTime::currentDateTime();
    f.time.setCurrentDateTime(now);
    CountdownSurface &surface = f.window->surface();

    int exitCode = -1;
    QString output;
    runClient({QStringLiteral("--when-ends"), QString::number(sleeper.processId())}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QCOMPARE(service.condition.condition().kind, CountdownCondition::Condition::Kind::ProcessEnds);
    QCOMPARE(service.condition.condition().pid, sleeper.processId());
    QVERIFY(qAbs(surface.deadline().secsTo(now.addSecs(3600))) < 60);

    runClient(
        {QStringLiteral("--restart-in"), QStringLiteral("2h"), QStringLiteral("--when-idle"), QStringLiteral("30m")},
        &exitCode, &output);
    QCOMPARE(exitCode, 2);
    QCOMPARE(output,
             QStringLiteral("vesperon: This desktop does not tell how long it has been idle, so Vesperon "
                            "cannot wait for it.\n"));

    runClient({QStringLiteral("--daily-restart"), QStringLiteral("7:05"), QStringLiteral("--skip-next")}, &exitCode,
              &output);
    QCOMPARE(exitCode, 0);
    QCOMPARE(service.daily.description(), QStringLiteral("restart 07:05"));
    QCOMPARE(service.condition.condition().kind, CountdownCondition::Condition::Kind::None);
    QVERIFY(service.daily.isOccurrenceArmed());
    const QDateTime first = surface.deadline();
    QVERIFY(now.secsTo(first) > 86400 - 60);

    runClient({QStringLiteral("--skip-next")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QCOMPARE(surface.deadline(), first.addDays(1));

    runClient({QStringLiteral("--no-daily")}, &exitCode, &output);
    QCOMPARE(exitCode, 0);
    QCOMPARE(service.daily.description(), QString());
    QVERIFY(f.option(2)->isChecked());
    sleeper.kill();
    sleeper.waitForFinished(5000);
}

void tst_ControlService::statusLine_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("backstop");
    QTest::addColumn<QString>("line");
    const QString at = QStringLiteral("shutdown at 2026-12-10 23:30:00");
    QTest::newRow("counting") << "" << qint64(4800) << ""
                              << "" << at + ", 01:20:00 left";
    QTest::newRow("days") << "" << qint64(266399) << ""
                          << "" << at + ", 3 days 01:59:59 left";
    QTest::newRow("refused") << "another user is logged in" << qint64(0) << ""
                             << "" << at + ", refused: another user is logged in";
    QTest::newRow("a condition") << "" << qint64(4800) << "when ffmpeg ends"
                                 << "" << at + ", 01:20:00 left or when ffmpeg ends";
    QTest::newRow("a condition met") << "" << qint64(59) << "met: when ffmpeg ends"
                                     << "" << at + ", 00:00:59 left (met: when ffmpeg ends)";
    QTest::newRow("a backstop") << "" << qint64(4800) << "after 30 minutes idle"
                                << "a shut down at 2026-12-10 23:35:00"
                                << at
            + ", 01:20:00 left or after 30 minutes idle, logind's backstop: a shut down at "
              "2026-12-10 23:35:00";
}

void tst_ControlService::statusLine()
{
    RunningInstance::Status status;
    QCOMPARE(RunningInstance::statusText(status), QStringLiteral("disarmed"));
    status.armed = true;
    status.action = QStringLiteral("shutdown");
    status.deadline = QDateTime(QDate(2026, 12, 10), QTime(23, 30));
    QFETCH(QString, refusal);
    QFETCH(qint64, remaining);
    QFETCH(QString, condition);
    QFETCH(QString, backstop);
    status.refusal = refusal;
    status.remaining = remaining;
    status.condition = condition;
    status.backstop = backstop;
    QTEST(RunningInstance::statusText(status), "line");
}

QTEST_MAIN(tst_ControlService)
#include "tst_controlservice.moc"
