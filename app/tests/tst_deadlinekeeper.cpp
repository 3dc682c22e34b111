// SPDX-License-Identifier: GPL-3.0-or-later
// What the system is asked while a countdown is armed, following the countdown's surface without a
// window: logind's backstop (LogindMock on a system bus of the test's own) and the idle-sleep
// inhibitor (the power manager's interface on a session bus of the test's own).
#include "surfacestandin.h"

#include <dbusmock.h>
#include <deadlinekeeper.h>
#include <idlesleepinhibitor.h>
#include <logindmock.h>
#include <privatebus.h>
#include <shutdownbackstop.h>

#include <QDBusReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Microseconds since the Unix epoch, the unit compared against LogindMock's scheduledUsec and its
// recorded ScheduleShutdown arguments.
quint64 usecOf(const QDateTime &when)
{
    return quint64(when.toMSecsSinceEpoch()) * 1000;
}
} // namespace

class tst_DeadlineKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void followsTheCountdown_data();
    void followsTheCountdown();
    void someoneElsesScheduleIsLeftAlone();
    void aRefusedBackstopIsSaid();
    void theActionStartingReleasesTheInhibitorOnly();
    void finishCancelsTheBackstop();

private:
    // The keeper on a surface armed (or not) by the stand-in; each step waits for logind's answer.
    void start();
    bool backstopAnswered();
    bool inhibited();

    // cleanup resets these in reverse order of creation, from the spy down to the buses, so
    // nothing outlives the bus or surface it uses.
    std::unique_ptr<PrivateBus> m_systemBus;
    std::unique_ptr<PrivateBus> m_sessionBus;
    std::unique_ptr<LogindMock> m_logind;
    std::unique_ptr<DBusMock> m_powerManager;
    std::unique_ptr<CountdownSurface> m_surface;
    std::unique_ptr<SurfaceStandIn> m_window;
    std::unique_ptr<IdleSleepInhibitor> m_inhibitor;
    std::unique_ptr<ShutdownBackstop> m_backstop;
    std::unique_ptr<DeadlineKeeper> m_keeper;
    std::unique_ptr<QSignalSpy> m_answers;
    QDateTime m_deadline;
};

void tst_DeadlineKeeper::init()
{
    // Each test function gets its own system and session bus, so logind and the power manager are
    // only the mocks started on them.
    m_systemBus = std::make_unique<PrivateBus>(PrivateBus::Kind::System);
    m_sessionBus = std::make_unique<PrivateBus>(PrivateBus::Kind::Session);
    QVERIFY2(m_systemBus->isRunning(), qPrintable(m_systemBus->error()));
    QVERIFY2(m_sessionBus->isRunning(), qPrintable(m_sessionBus->error()));
    m_logind = std::make_unique<LogindMock>(*m_systemBus);
    QVERIFY2(m_logind->isRunning(), qPrintable(m_logind->error()));
    m_powerManager = std::make_unique<DBusMock>(
        *m_sessionBus, DBusMock::templatePath(QStringLiteral("powermanagement")),
        QStringLiteral("org.freedesktop.PowerManagement"), QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"));
    QVERIFY2(m_powerManager->isRunning(), qPrintable(m_powerManager->error()));
    m_surface = std::make_unique<CountdownSurface>();
    m_window = std::make_unique<SurfaceStandIn>(*m_surface);
    m_deadline = QDateTime::currentDateTime().addSecs(3600);
    // Drops the milliseconds of a deadline an hour ahead, so the microsecond values and the
    // second-precision backstop text compare on whole seconds.
    m_deadline.setTime(QTime(m_deadline.time().hour(), m_deadline.time().minute(), m_deadline.time().second()));
}

void tst_DeadlineKeeper::cleanup()
{
    m_answers.reset();
    m_keeper.reset();
    m_backstop.reset();
    m_inhibitor.reset();
    m_window.reset();
    m_surface.reset();
    m_powerManager.reset();
    m_logind.reset();
    m_sessionBus.reset();
    m_systemBus.reset();
}

// Kept out of init so a case can preload the mock's state first; the spy is attached before the
// keeper exists, so no finished signal is missed.
void tst_DeadlineKeeper::start()
{
    m_inhibitor = std::make_unique<IdleSleepInhibitor>(m_sessionBus->connect());
    m_backstop = std::make_unique<ShutdownBackstop>(m_systemBus->connect());
    m_answers = std::make_unique<QSignalSpy>(m_backstop.get(), &ShutdownBackstop::finished);
    m_keeper = std::make_unique<DeadlineKeeper>(*m_surface, *m_inhibitor, *m_backstop);
}

// Waits up to ten seconds and requires exactly one new finished signal, pairing each call with one
// arm, postpone or disarm.
bool tst_DeadlineKeeper::backstopAnswered()
{
    const int before = m_answers->size();
    return m_answers->wait(10000) && m_answers->size() == before + 1;
}

// Asks the mock directly over the session bus; an invalid reply counts as not inhibited, and
// callers poll it with QTRY_VERIFY.
bool tst_DeadlineKeeper::inhibited()
{
    const QDBusReply<bool> reply = m_sessionBus->connect().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PowerManagement"), QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
        QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("HasInhibit")));
    return reply.isValid() && reply.value();
}

// Each row pairs an action with the type logind is expected to be given and the inhibitor reason
// prefix, which the deadline's HH:mm completes.
void tst_DeadlineKeeper::followsTheCountdown_data()
{
    QTest::addColumn<Countdown::Action>("action");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("reason");
    QTest::newRow("shut down") << Countdown::Action::ShutDown << "poweroff"
                               << "Vesperon: shut down at ";
    QTest::newRow("restart") << Countdown::Action::Restart << "reboot"
                             << "Vesperon: restart at ";
}

// Scheduled at arming, moved by postponing, cancelled by disarming; the inhibitor held exactly as long.
void tst_DeadlineKeeper::followsTheCountdown()
{
    QFETCH(Countdown::Action, action);
    QFETCH(QString, type);
    QFETCH(QString, reason);
    start();
    QVERIFY(!inhibited());

    m_surface->arm(action, m_deadline);
    QVERIFY(backstopAnswered());
    QCOMPARE(m_logind->scheduledType(), type);
    // The backstop lies BackstopDelay seconds after the deadline; after the 600-second postpone
    // below it moves to deadline plus 600 plus BackstopDelay.
    QCOMPARE(m_logind->scheduledUsec(), usecOf(m_deadline.addSecs(DeadlineKeeper::BackstopDelay)));
    QCOMPARE(m_surface->backstop(), m_backstop->held().describe());
    QVERIFY(m_surface->backstop().endsWith(
        m_deadline.addSecs(DeadlineKeeper::BackstopDelay).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    QCOMPARE(m_inhibitor->reason(), reason + m_deadline.toString(QStringLiteral("HH:mm")));
    QTRY_VERIFY(inhibited());

    m_surface->postpone(600);
    QVERIFY(backstopAnswered());
    QCOMPARE(m_logind->scheduledUsec(), usecOf(m_deadline.addSecs(600 + DeadlineKeeper::BackstopDelay)));
    QCOMPARE(m_inhibitor->reason(), reason + m_deadline.addSecs(600).toString(QStringLiteral("HH:mm")));
    QTRY_VERIFY(inhibited());

    m_surface->disarm();
    QVERIFY(backstopAnswered());
    QCOMPARE(m_logind->scheduledType(), QString());
    QCOMPARE(m_surface->backstop(), QString());
    QTRY_VERIFY(!inhibited());
    // Filtered to four methods, the log must hold exactly two schedules and one cancel, with no
    // direct PowerOff or Reboot.
    QCOMPARE(m_logind->calls({"ScheduleShutdown", "CancelScheduledShutdown", "PowerOff", "Reboot"}),
             (QStringList{QStringLiteral("ScheduleShutdown(%1, %2)")
                              .arg(type)
                              .arg(usecOf(m_deadline.addSecs(DeadlineKeeper::BackstopDelay))),
                          QStringLiteral("ScheduleShutdown(%1, %2)")
                              .arg(type)
                              .arg(usecOf(m_deadline.addSecs(600 + DeadlineKeeper::BackstopDelay))),
                          QStringLiteral("CancelScheduledShutdown()")}));
}

// A schedule that someone else made is neither replaced nor cancelled, and the user is told.
void tst_DeadlineKeeper::someoneElsesScheduleIsLeftAlone()
{
    const QDateTime theirs(QDate(2026, 12, 24), QTime(23, 0));
    // Preloads a reboot scheduled by someone else before the keeper starts; the keeper must make
    // no ScheduleShutdown or CancelScheduledShutdown call, even after disarm.
    QVERIFY(m_logind->apply({QStringLiteral("scheduled reboot %1").arg(usecOf(theirs))}));
    start();
    m_surface->arm(Countdown::Action::ShutDown, m_deadline);
    QVERIFY(backstopAnswered());
    QCOMPARE(m_surface->caution(), QStringLiteral("logind holds someone else's restart at 2026-12-24 23:00:00"));
    QCOMPARE(m_surface->backstop(), QString());
    m_surface->disarm();
    QTRY_VERIFY(!inhibited());
    QCOMPARE(m_surface->caution(), QString());
    QCOMPARE(m_logind->scheduledType(), QStringLiteral("reboot"));
    QCOMPARE(m_logind->scheduledUsec(), usecOf(theirs));
    QCOMPARE(m_logind->calls({"ScheduleShutdown", "CancelScheduledShutdown"}), QStringList());
}

void tst_DeadlineKeeper::aRefusedBackstopIsSaid()
{
    // Preloads another user's session and a polkit challenge for powering off with several
    // sessions, so the schedule request is refused and reported as a caution.
    QVERIFY(m_logind->apply({"session c2 bob user", "polkit power-off-multiple-sessions challenge"}));
    start();
    m_surface->arm(Countdown::Action::ShutDown, m_deadline);
    QVERIFY(backstopAnswered());
    QCOMPARE(m_surface->caution(), QStringLiteral("logind keeps no backstop: another user (bob) is logged in"));
    QCOMPARE(m_surface->backstop(), QString());
    QCOMPARE(m_logind->scheduledType(), QString());
    // The countdown goes on all the same, kept awake.
    QVERIFY(m_surface->isArmed());
    QTRY_VERIFY(inhibited());
}

// At the deadline the machine may sleep again; the backstop stays until Vesperon's own request is done.
void tst_DeadlineKeeper::theActionStartingReleasesTheInhibitorOnly()
{
    start();
    m_surface->arm(Countdown::Action::ShutDown, m_deadline);
    QVERIFY(backstopAnswered());
    QTRY_VERIFY(inhibited());
    // Only the inhibitor is released here; logind still holds the poweroff schedule afterwards.
    m_surface->reportActionStarted();
    QTRY_VERIFY(!inhibited());
    QCOMPARE(m_logind->scheduledType(), QStringLiteral("poweroff"));
}

// A deliberate end of Vesperon leaves no backstop behind.
void tst_DeadlineKeeper::finishCancelsTheBackstop()
{
    start();
    m_surface->arm(Countdown::Action::Restart, m_deadline);
    QVERIFY(backstopAnswered());
    // No backstopAnswered wait follows: as soon as finish returns, logind must hold no schedule
    // and the backstop must be released.
    m_keeper->finish(5000);
    QCOMPARE(m_logind->scheduledType(), QString());
    QVERIFY(!m_backstop->isHeld());
    QTRY_VERIFY(!inhibited());
}

QTEST_GUILESS_MAIN(tst_DeadlineKeeper)
#include "tst_deadlinekeeper.moc"
