// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowfixture.h"
#include "surfacestandin.h"

#include <countdownnotices.h>
#include <dbusmock.h>
#include <logindmock.h>
#include <privatebus.h>

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace MainWindowTest;

namespace {
// Well-known names and paths on the buses the tests run: the notification server on the session
// bus, logind on the system bus.
const QString Notifications = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString Login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
// Method names as the notification mock records them; the tests count calls to each through
// m_server->calls.
const QString Notify = QStringLiteral("Notify");
const QString CloseNotification = QStringLiteral("CloseNotification");
const QString PlainTip = QStringLiteral("The Vesperon");
// Key and label in turn, the way the notification spec lays out a Notify call's actions: two
// actions, each with a key the server sends back in ActionInvoked and the label it shows.
const QStringList WarningActions{"cancel", "Cancel", "postpone", "Postpone 10 minutes"};

// The parts of one recorded Notify call that the tests compare; notices() fills them from the
// call's arguments by position.
struct Notice
{
    QString summary;
    QString body;
    QStringList actions;
    // The id of the notification this one replaces; 0 asks the server for a new one.
    uint replaces = 0;
    // Expiry in milliseconds as sent: 0 keeps the notification up until it is closed, and -1
    // leaves the time to the server.
    int timeout = 0;
    // Taken from the "urgency" hint: 0 low, 1 normal, 2 critical, with 0 also when the hint is
    // missing.
    int urgency = 0;
};
} // namespace

// What the armed countdown tells the user outside its window: the main window (its clock moving
// only when told) with python-dbusmock's notification server on a session bus and its logind on a
// system bus, both of the test's own.
class tst_CountdownNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test function gets buses of its own, so no service or notification outlives the test
    // that made it.
    void init();
    void cleanup();
    void warnings_data();
    void warnings();
    void actionsOfAWarning_data();
    void actionsOfAWarning();
    void earlyWord_data();
    void earlyWord();
    void aYesTakesTheEarlyWordBack();
    void obstaclesNamed_data();
    void obstaclesNamed();
    void warningNamesWhatStandsInTheWay();
    void madeForAnArmedWindow();
    void withoutServerOrLogindNothingChanges();
    void listensThroughTheSurfaceAlone();

private:
    // Notification server plus the plain logind template, which has no CanPowerOff or CanReboot
    // answers until answerFromLogind adds them.
    void startServices();
    // The notification server, and logind as it answers shut-down requests with what the setup
    // puts in the way (LogindMock::apply).
    void startServicesWithObstacles(const QStringList &setup);
    void openWindow();
    // A call to each service on the connections the notices use, and its answer: everything sent
    // before has been answered and the answers taken in. What those answers set off in turn is
    // settled by the next round trip.
    void roundTrip();
    // Every Notify call the server has taken so far, oldest first.
    QList<Notice> notices() const;
    // Gives the template logind the same answer to both CanPowerOff and CanReboot.
    void answerFromLogind(const QString &answer);

    std::unique_ptr<PrivateBus> m_sessionBus;
    std::unique_ptr<PrivateBus> m_systemBus;
    // Not connected until init assigns the connection from the private bus; cleanup resets it the
    // same way.
    QDBusConnection m_session{QString()};
    QDBusConnection m_system{QString()};
    std::unique_ptr<DBusMock> m_server;
    std::unique_ptr<DBusMock> m_logind;
    // Set only by startServicesWithObstacles, while m_logind is set only by startServices, so a
    // test uses one or the other.
    std::unique_ptr<LogindMock> m_answeringLogind;
    std::unique_ptr<Fixture> m_window;
    std::unique_ptr<CountdownNotices> m_notices;
};

void tst_CountdownNotices::init()
{
    m_sessionBus = std::make_unique<PrivateBus>(PrivateBus::Kind::Session);
    m_systemBus = std::make_unique<PrivateBus>(PrivateBus::Kind::System);
    // On failure QVERIFY2 leaves init early with the bus's error text, and the test function is
    // then reported as failed.
    QVERIFY2(m_sessionBus->isRunning(), qPrintable(m_sessionBus->error()));
    QVERIFY2(m_systemBus->isRunning(), qPrintable(m_systemBus->error()));
    m_session = m_sessionBus->connect();
    m_system = m_systemBus->connect();
}

void tst_CountdownNotices::cleanup()
{
    // The notices go first, then the window whose surface they were given, and only then the
    // services and buses they talk to.
    m_notices.reset();
    m_window.reset();
    m_server.reset();
    m_logind.reset();
    m_answeringLogind.reset();
    // The connections are replaced by unconnected ones before their buses are stopped, so nothing
    // still refers to a bus that is gone.
    m_session = QDBusConnection(QString());
    m_system = QDBusConnection(QString());
    m_sessionBus.reset();
    m_systemBus.reset();
}

void tst_CountdownNotices::startServices()
{
    // The server claims the "actions body" capabilities, so the notices may send warnings that
    // carry action buttons and a body.
    m_server = std::make_unique<DBusMock>(
        *m_sessionBus, QStringLiteral("notification_daemon"), Notifications, NotificationsPath,
        QVariantMap{{QStringLiteral("capabilities"), QStringLiteral("actions body")}});
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    // The logind template runs on the system bus with its default methods only.
    m_logind = std::make_unique<DBusMock>(*m_systemBus, QStringLiteral("logind"), Login1, Login1Path);
    QVERIFY2(m_logind->isRunning(), qPrintable(m_logind->error()));
}

void tst_CountdownNotices::startServicesWithObstacles(const QStringList &setup)
{
    m_server = std::make_unique<DBusMock>(
        *m_sessionBus, QStringLiteral("notification_daemon"), Notifications, NotificationsPath,
        QVariantMap{{QStringLiteral("capabilities"), QStringLiteral("actions body")}});
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    m_answeringLogind = std::make_unique<LogindMock>(*m_systemBus);
    QVERIFY2(m_answeringLogind->isRunning(), qPrintable(m_answeringLogind->error()));
    // QVERIFY fails the test when the mock does not accept the given setup lines.
    QVERIFY(m_answeringLogind->apply(setup));
}

void tst_CountdownNotices::openWindow()
{
    // The fixture's clock starts at 10:00:00 and moves only when run() is called.
    m_window = std::make_unique<Fixture>(QTime(10, 0, 0));
    // Built after the window, so the notices start over an unarmed surface; madeForAnArmedWindow
    // builds them after arming instead.
    m_notices = std::make_unique<CountdownNotices>(m_window->window->surface(), m_session, m_system);
}

void tst_CountdownNotices::roundTrip()
{
    // logind first: a notification that its answer sets off goes out before the call to the server.
    const std::pair<QDBusConnection *, QDBusMessage> calls[] = {
        {&m_system, QDBusMessage::createMethodCall(Login1, Login1Path, Login1Manager, QStringLiteral("CanSuspend"))},
        {&m_session,
         QDBusMessage::createMethodCall(Notifications, NotificationsPath, Notifications,
                                        QStringLiteral("GetCapabilities"))},
    };
    // The calls go one after another: the second is sent only once the first has been answered,
    // which keeps the logind-then-server order.
    for (const auto &[connection, message] : calls) {
        QDBusPendingCallWatcher call(connection->asyncCall(message));
        QSignalSpy finished(&call, &QDBusPendingCallWatcher::finished);
        // A reply or an error both emit finished; waiting ends after 10 s at most, and a timeout
        // fails the test.
        QVERIFY(finished.wait(10000));
    }
    // Lets slots queued by the answers that came in run before the test goes on.
    QCoreApplication::processEvents();
}

QList<Notice> tst_CountdownNotices::notices() const
{
    QList<Notice> found;
    for (const DBusMock::Call &call : m_server->calls(Notify)) {
        const QVariantList &arguments = call.arguments;
        // Notify arguments by position: 0 app name, 1 replaces id, 2 icon, 3 summary, 4 body, 5
        // actions, 6 hints, 7 timeout; value() yields an empty variant, so a short list gives
        // empty or zero fields.
        found.append({arguments.value(3).toString(), arguments.value(4).toString(), arguments.value(5).toStringList(),
                      arguments.value(1).toUInt(), arguments.value(7).toInt(),
                      arguments.value(6).toMap().value(QStringLiteral("urgency")).toInt()});
    }
    return found;
}

void tst_CountdownNotices::answerFromLogind(const QString &answer)
{
    // Each method takes no arguments, returns one string, and its Python body hands back the
    // answer, for example ret = 'challenge'.
    for (const QString &question : {QStringLiteral("CanPowerOff"), QStringLiteral("CanReboot")})
        m_logind->addMethod(Login1Manager, question, QString(), QStringLiteral("s"),
                            QStringLiteral("ret = '%1'").arg(answer));
}

void tst_CountdownNotices::warnings_data()
{
    // Option 0 arms a shut-down and option 1 a restart, as the summaries and requests of the rows
    // show.
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("summaries");
    QTest::addColumn<QString>("request");
    QTest::newRow("Shut-Down") << 0
                               << QStringList{"Shut-Down in 3 minutes", "Shut-Down in 1 minute", "Shutting down now"}
                               << "enable shutdown privilege, force shut down";
    QTest::newRow("Restart") << 1 << QStringList{"Restart in 3 minutes", "Restart in 1 minute", "Restarting now"}
                             << "enable shutdown privilege, force restart";
}

// Each notification goes out before the sound that holds the window up, and the sounds and the
// request are what they are without notifications.
void tst_CountdownNotices::warnings()
{
    QFETCH(int, option);
    QFETCH(QStringList, summaries);
    QFETCH(QString, request);
    startServices();
    openWindow();
    Fixture &f = *m_window;
    // Deadline 200 s after 10:00:00, at 10:03:20, the time the notice bodies name.
    f.setDeadline(200);
    f.arm(option);
    // Lets the early check at arming settle before any warning is due.
    roundTrip();

    QList<bool> reachedTheServerDuringTheSound;
    // On each sound that waits, checks that the server already has one Notify more than the sounds
    // before it, so each warning reached the server before its sound played.
    f.player.setWhilePlaying([&](const RecordingSoundPlayer::Request &sound) {
        if (sound.wait)
            reachedTheServerDuringTheSound
                << m_server->waitForCalls(Notify, int(reachedTheServerDuringTheSound.size()) + 1);
    });
    // At 20 s there are 180 s left: the 3-minute warning.
    f.run(20);
    roundTrip();
    // At 140 s there are 60 s left: the 1-minute warning; the last 60 s then bring the deadline
    // itself.
    f.run(120);
    roundTrip();
    f.run(60);
    roundTrip();

    QCOMPARE(reachedTheServerDuringTheSound, (QList<bool>{true, true, true}));
    QCOMPARE(f.played(), (QStringList{"s3mins.wav (wait)", "s1min.wav (wait)", "s0mdown.wav (wait)"}));
    QCOMPARE(f.requests(), request);
    const QList<Notice> shown = notices();
    QCOMPARE(shown.size(), 3);
    // From Vesperon, with its icon by name and as an image.
    const QVariantList first = m_server->calls(Notify).constFirst().arguments;
    QCOMPARE(first.value(0).toString(), QStringLiteral("Vesperon"));
    QCOMPARE(first.value(2).toString(), QStringLiteral("org.vesperon.Vesperon"));
    const QVariantMap hints = first.value(6).toMap();
    QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.vesperon.Vesperon"));
    // The first two fields of image-data are width and height, so the icon image is 64 by 64.
    QCOMPARE(hints.value(QStringLiteral("image-data")).toList().mid(0, 2), (QVariantList{64, 64}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(shown.at(i).summary, summaries.at(i));
        QCOMPARE(shown.at(i).body, QStringLiteral("Deadline: 2026-12-10 10:03:20"));
        QCOMPARE(shown.at(i).actions, i < 2 ? WarningActions : QStringList());
        // The first warning is new; the later ones replace id 1, the id the server gave the first.
        QCOMPARE(shown.at(i).replaces, i == 0 ? 0u : 1u);
        // They stay until the user acts or the countdown moves on; the last minute is critical.
        QCOMPARE(shown.at(i).timeout, 0);
        QCOMPARE(shown.at(i).urgency, i == 0 ? 1 : 2);
    }
}

void tst_CountdownNotices::actionsOfAWarning_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<QStringList>("sounds");
    // Cancel disarms, and the sound that follows is the one checked here; postpone keeps the
    // countdown armed, moves the deadline by 600 s and plays nothing.
    QTest::newRow("Cancel disarms") << "cancel" << false << 0 << QStringList{"ssurvive.wav"};
    QTest::newRow("Postpone 10 minutes") << "postpone" << true << 600 << QStringList();
}

void tst_CountdownNotices::actionsOfAWarning()
{
    QFETCH(QString, key);
    QFETCH(bool, armed);
    QFETCH(int, secondsLater);
    QFETCH(QStringList, sounds);
    startServices();
    openWindow();
    Fixture &f = *m_window;
    f.setDeadline(200);
    f.arm(0);
    // Taken before the action so the postponed deadline can be checked against it.
    const QDateTime deadline = f.window->surface().deadline();
    // 20 s in, 180 s are left, and only the 3-minute warning has gone out.
    f.run(20);
    roundTrip();
    QCOMPARE(notices().size(), 1);
    // Sounds up to now are dropped so only those after the action are compared.
    f.player.clear();

    // Signature "us": notification id 1, the first warning, and the action key, as a server sends
    // when a button is pressed.
    m_server->emitSignal(Notifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, key});
    // QTRY because the signal reaches the window through the event loop.
    QTRY_COMPARE(f.window->surface().isArmed(), armed);
    if (armed)
        QTRY_COMPARE(f.window->surface().deadline(), deadline.addSecs(secondsLater));
    // The warning no longer holds: it is taken down.
    QTRY_COMPARE(m_server->calls(CloseNotification).size(), 1);
    // The close names id 1, the warning the action came from.
    QCOMPARE(m_server->calls(CloseNotification).constFirst().arguments, (QVariantList{1u}));
    QCOMPARE(f.played(), sounds);
    // Acting through the notification brings up no message box in the window.
    QVERIFY(f.boxes.isEmpty());
}

void tst_CountdownNotices::earlyWord_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("request");
    // Appended to every body that warns, since the request is still made at the deadline.
    const QString later = QStringLiteral(" Vesperon will still ask the system at the deadline.");
    const QString shutDown = QStringLiteral("enable shutdown privilege, force shut down");
    const QString restart = QStringLiteral("enable shutdown privilege, force restart");
    QTest::newRow("Shut-Down, challenge")
        << 0 << "challenge"
        << "The Vesperon - 00:00:05 left - the system may refuse to shut down: authentication is required"
        << "The system may refuse to shut down"
        << "Authentication is required." + later << shutDown;
    QTest::newRow("Shut-Down, no")
        << 0 << "no"
        << "The Vesperon - 00:00:05 left - the system may refuse to shut down: this user is not permitted"
        << "The system may refuse to shut down"
        << "This user is not permitted." + later << shutDown;
    QTest::newRow("Shut-Down, na")
        << 0 << "na"
        << "The Vesperon - 00:00:05 left - the system may refuse to shut down: not available on this system"
        << "The system may refuse to shut down"
        << "Not available on this system." + later << shutDown;
    // A yes brings neither a caution in the tip nor a notice.
    QTest::newRow("Shut-Down, yes") << 0 << "yes"
                                    << "The Vesperon - 00:00:05 left" << QString() << QString() << shutDown;
    QTest::newRow("Restart, challenge")
        << 1 << "challenge"
        << "The Vesperon - 00:00:05 left - the system may refuse to restart: authentication is required"
        << "The system may refuse to restart"
        << "Authentication is required." + later << restart;
    QTest::newRow("Restart, no")
        << 1 << "no"
        << "The Vesperon - 00:00:05 left - the system may refuse to restart: this user is not permitted"
        << "The system may refuse to restart"
        << "This user is not permitted." + later << restart;
    QTest::newRow("Restart, na")
        << 1 << "na"
        << "The Vesperon - 00:00:05 left - the system may refuse to restart: not available on this system"
        << "The system may refuse to restart"
        << "Not available on this system." + later << restart;
    QTest::newRow("Restart, yes") << 1 << "yes"
                                  << "The Vesperon - 00:00:05 left" << QString() << QString() << restart;
}

// Said at once when armed; the request at the deadline is made all the same; disarming takes it back.
void tst_CountdownNotices::earlyWord()
{
    QFETCH(int, option);
    QFETCH(QString, answer);
    QFETCH(QString, tip);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(QString, request);
    startServices();
    answerFromLogind(answer);
    openWindow();
    Fixture &f = *m_window;
    // Five seconds ahead, which the tip shows as 00:00:05 left.
    f.setDeadline(5);
    f.arm(option);
    // The first round trip brings logind's answer in; the second settles the Notify that answer
    // sets off.
    roundTrip();
    roundTrip();

    QCOMPARE(Access::sysTray(*f.window)->toolTip(), tip);
    const QList<Notice> shown = notices();
    if (summary.isEmpty()) {
        QCOMPARE(shown.size(), 0);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.constFirst().summary, summary);
        QCOMPARE(shown.constFirst().body, body);
        QCOMPARE(shown.constFirst().actions, QStringList());
        // The early word uses the server's default expiry (-1) and no actions, unlike the
        // warnings, which stay until closed.
        QCOMPARE(shown.constFirst().timeout, -1);
        QCOMPARE(shown.constFirst().urgency, 1);
    }

    // Reaching the deadline still makes the request, whatever logind said.
    f.run(5);
    QCOMPARE(f.requests(), request);
    // The plain tip checked next shows that this click disarms; the notice that was up is then
    // closed.
    f.option(2)->click();
    QCOMPARE(Access::sysTray(*f.window)->toolTip(), PlainTip);
    QTRY_COMPARE(m_server->calls(CloseNotification).size(), 1);
}

void tst_CountdownNotices::aYesTakesTheEarlyWordBack()
{
    startServices();
    // Shutting down is allowed but a restart is not, so only arming for a restart raises a
    // caution.
    m_logind->addMethod(Login1Manager, QStringLiteral("CanPowerOff"), QString(), QStringLiteral("s"),
                        QStringLiteral("ret = 'yes'"));
    m_logind->addMethod(Login1Manager, QStringLiteral("CanReboot"), QString(), QStringLiteral("s"),
                        QStringLiteral("ret = 'na'"));
    openWindow();
    Fixture &f = *m_window;
    f.setDeadline(3600);
    f.arm(1);
    roundTrip();
    roundTrip();
    QCOMPARE(Access::sysTray(*f.window)->toolTip(),
             QStringLiteral("The Vesperon - 01:00:00 left - the system may refuse to restart: not available on this "
                            "system"));
    QCOMPARE(notices().size(), 1);

    // Re-armed for a shut-down, which logind allows: the caution is withdrawn.
    f.arm(0);
    roundTrip();
    roundTrip();
    QCOMPARE(Access::sysTray(*f.window)->toolTip(), QStringLiteral("The Vesperon - 01:00:00 left"));
    // The earlier notice is closed, and the count of Notify calls stays at one, so no new notice
    // replaces it.
    QCOMPARE(m_server->calls(CloseNotification).size(), 1);
    QCOMPARE(notices().size(), 1);
}

void tst_CountdownNotices::obstaclesNamed_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("reasons");
    const QString steam = QStringLiteral("inhibitor other block Steam Downloading");
    const QStringList bob{"polkit power-off-multiple-sessions challenge", "session c2 bob user"};
    // The setup lines go to LogindMock::apply as written; each row pairs them with the reason text
    // expected back.
    QTest::newRow("another user's inhibitor") << QStringList{steam} << 0 << "Steam blocks shut down: Downloading";
    QTest::newRow("another user's inhibitor, restarting")
        << QStringList{steam} << 1 << "Steam blocks restart: Downloading";
    QTest::newRow("another user logged in") << bob << 0 << "another user (bob) is logged in";
    // Both obstacles are named, joined by "; ", the inhibitor first.
    QTest::newRow("both") << bob + QStringList{steam} << 0
                          << "Steam blocks shut down: Downloading; another user (bob) is logged in";
}

// The early word names what stands in the way, as logind tells it.
void tst_CountdownNotices::obstaclesNamed()
{
    QFETCH(QStringList, setup);
    QFETCH(int, option);
    QFETCH(QString, reasons);
    startServicesWithObstacles(setup);
    openWindow();
    Fixture &f = *m_window;
    f.setDeadline(3600);
    f.arm(option);
    const QString verb = option == 0 ? QStringLiteral("shut down") : QStringLiteral("restart");
    // QTRY because the answering logind replies on its own time and no round trip is made here.
    QTRY_COMPARE(Access::sysTray(*f.window)->toolTip(),
                 QStringLiteral("The Vesperon - 01:00:00 left - the system may refuse to %1: %2").arg(verb, reasons));
    QTRY_COMPARE(notices().size(), 1);
    QCOMPARE(notices().constFirst().summary, QStringLiteral("The system may refuse to ") + verb);
    QCOMPARE(notices().constFirst().body,
             reasons.at(0).toUpper() + reasons.mid(1) + ". Vesperon will still ask the system at the deadline.");
    // Asking whether the system may go down never asks logind to power off or reboot.
    QVERIFY(m_answeringLogind->calls({"PowerOff", "Reboot"}).isEmpty());
}

// Asked again at each warning: what came in the way since arming is added to the warning itself.
void tst_CountdownNotices::warningNamesWhatStandsInTheWay()
{
    // No obstacles at arming, so the early check raises nothing and no notice goes out.
    startServicesWithObstacles({});
    openWindow();
    Fixture &f = *m_window;
    f.setDeadline(200);
    f.arm(0);
    roundTrip();
    roundTrip();
    QCOMPARE(notices().size(), 0);
    // The obstacle appears only after arming, before the first warning is due.
    QVERIFY(m_answeringLogind->apply({"inhibitor other block Steam Downloading"}));
    // 180 s left: the 3-minute warning.
    f.run(20);
    const QString reason = QStringLiteral("Steam blocks shut down: Downloading");
    QTRY_COMPARE(notices().size(), 2);
    const Notice warning = notices().at(0);
    const Notice named = notices().at(1);
    QCOMPARE(warning.summary, QStringLiteral("Shut-Down in 3 minutes"));
    QCOMPARE(named.summary, warning.summary);
    QCOMPARE(named.body, warning.body + "\nThe system may refuse to shut down: " + reason + ".");
    QCOMPARE(named.actions, WarningActions);
    QCOMPARE(named.timeout, 0);
    // The second notice replaces the first rather than standing beside it.
    QVERIFY(named.replaces != 0);
    QCOMPARE(Access::sysTray(*f.window)->toolTip(),
             QStringLiteral("The Vesperon - 00:03:00 left - the system may refuse to shut down: ") + reason);
}

// A start with an arming option arms before the notices begin (they wait for the first picture).
void tst_CountdownNotices::madeForAnArmedWindow()
{
    startServices();
    answerFromLogind(QStringLiteral("no"));
    m_window = std::make_unique<Fixture>(QTime(10, 0, 0));
    Fixture &f = *m_window;
    f.setDeadline(3600);
    f.arm(0);
    // The notices are built over a surface that is already armed and must pick up that countdown
    // from its state.
    m_notices = std::make_unique<CountdownNotices>(f.window->surface(), m_session, m_system);
    roundTrip();
    roundTrip();
    QCOMPARE(Access::sysTray(*f.window)->toolTip(),
             QStringLiteral("The Vesperon - 01:00:00 left - the system may refuse to shut down: this user is not "
                            "permitted"));
    QCOMPARE(notices().size(), 1);
}

void tst_CountdownNotices::withoutServerOrLogindNothingChanges()
{
    // No services are started: both buses run but nobody holds the notification or logind names.
    openWindow();
    Fixture &f = *m_window;
    f.setDeadline(200);
    f.arm(0);
    // Still returns: with no owner for the names, the bus answers each call with an error, which
    // also finishes the call.
    roundTrip();
    // The whole 200 s countdown runs in one step, passing all three warnings and the deadline.
    f.run(200);
    QCOMPARE(f.played(), (QStringList{"s3mins.wav (wait)", "s1min.wav (wait)", "s0mdown.wav (wait)"}));
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
    QVERIFY(f.boxes.isEmpty());
    // Without logind's answer no caution is added to the tip.
    QCOMPARE(Access::sysTray(*f.window)->toolTip(), PlainTip);
}

// No window: the notices follow the surface's reports and ask through its requests.
void tst_CountdownNotices::listensThroughTheSurfaceAlone()
{
    startServices();
    // A bare surface stands in for the window, and SurfaceStandIn records the requests made
    // through it.
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    m_notices = std::make_unique<CountdownNotices>(surface, m_session, m_system);
    // The answer is set before the arming report, which is what makes the notices ask.
    answerFromLogind(QStringLiteral("challenge"));

    // Arms a restart with its deadline at 10:03:20 and 200 s left, with no window in between.
    surface.reportArmed(Countdown::Action::Restart, QDateTime(Today, QTime(10, 3, 20)), 200);
    roundTrip();
    roundTrip();
    // The caution the surface holds is the clause the tip would show after the time left.
    QCOMPARE(surface.caution(), QStringLiteral("the system may refuse to restart: authentication is required"));
    surface.reportWarning(Countdown::Warning::OneMinute);
    roundTrip();
    roundTrip();
    // The warning, and the warning again with what logind says at the warning.
    const QList<Notice> shown = notices();
    // Three notices: the early word at 0, the warning at 1, the warning with the reason at 2.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1).summary, QStringLiteral("Restart in 1 minute"));
    QCOMPARE(shown.at(1).body, QStringLiteral("Deadline: 2026-12-10 10:03:20"));
    QCOMPARE(shown.at(2).body,
             QStringLiteral("Deadline: 2026-12-10 10:03:20\nThe system may refuse to restart: "
                            "authentication is required."));

    m_server->emitSignal(Notifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, "postpone"});
    // The postpone action reaches the surface as a request to postpone by 600 s.
    QTRY_COMPARE(window.requests, (QStringList{"postpone 600"}));
    // The deadline moved past the one the warning names: it is taken down.
    QTRY_COMPARE(m_server->calls(CloseNotification).size(), 1);
    surface.reportDisarmed();
    // Disarming clears the caution.
    QCOMPARE(surface.caution(), QString());
}

QTEST_MAIN(tst_CountdownNotices)
#include "tst_countdownnotices.moc"
