// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowfixture.h"
#include "surfacestandin.h"

#include <countdowncondition.h>
#include <countdownsurface.h>
#include <deadlinetext.h>
#include <idlesource.h>
#include <manualtimesource.h>

#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Condition = CountdownCondition::Condition;
using Kind = Condition::Kind;
using MainWindowTest::Fixture;

// Registers Condition with the meta-type system so the refused and texts data columns can hold
// whole conditions and QFETCH can copy them back out.
Q_DECLARE_METATYPE(Condition)

namespace {
// The fixed instant every ManualTimeSource starts from, so an expected deadline such as
// Start.addSecs(660) is counted from it and never from the wall clock.
const QDateTime Start(QDate(2026, 12, 10), QTime(22, 0));

// A copy of sleep under a name of the test's own, so that no other process of the machine has it,
// started here and killed by the test.
class Sleeper final
{
public:
    // The name is "vsp-cond-" and a random number below 0x10000 in hex, for example 0x1a2b gives
    // "vsp-cond-1a2b"; ProgramEnds conditions name the process by it.
    Sleeper()
        : name(QStringLiteral("vsp-cond-") + QString::number(QRandomGenerator::global()->generate() % 0x10000, 16))
    {
        // The copy lives in the temporary folder, so starting it from there gives a process that
        // carries the test's own name.
        QFile::copy(QStringLiteral("/usr/bin/sleep"), m_folder.filePath(name));
        // Sleeping 120 seconds outlasts every test here, so the process ends only when end() kills
        // it.
        m_process.start(m_folder.filePath(name), {QStringLiteral("120")});
        // Waits up to five seconds; processEnds checks pid() > 0 to catch a start that failed.
        m_process.waitForStarted(5000);
    }
    // Killing in the destructor means no sleeping copy outlives a test that returned early from a
    // failed check.
    ~Sleeper() { end(); }
    Q_DISABLE_COPY_MOVE(Sleeper)

    qint64 pid() const { return m_process.processId(); }
    void end()
    {
        // Makes end() repeatable: tests call it themselves, and the destructor calls it again
        // afterwards.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        // Waiting for the finish means the process is already gone when the test starts polling
        // the condition.
        m_process.waitForFinished(5000);
    }
    // ProcessEnds carries the pid and no name; every other kind carries the copy's name with pid
    // 0, and the last field, which idle rows fill with seconds, stays 0.
    Condition condition(Kind kind) const
    {
        return kind == Kind::ProcessEnds ? Condition{kind, pid(), {}, 0} : Condition{kind, 0, name, 0};
    }

    // Public so tests can build the expected "when %1 ends" texts from the same name the condition
    // watches.
    const QString name;

private:
    // Holds the copy of sleep; it is removed with the object, after the destructor body has killed
    // the process.
    QTemporaryDir m_folder;
    QProcess m_process;
};

QString armText(Countdown::Action action, const QDateTime &deadline)
{
    return QStringLiteral("arm %1 %2").arg(DeadlineText::actionName(action), DeadlineText::isoText(deadline));
}
} // namespace

class tst_CountdownCondition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void processEnds_data();
    void processEnds();
    void neverLater();
    void refused_data();
    void refused();
    void droppedByDisarmingOrArmingAgain_data();
    void droppedByDisarmingOrArmingAgain();
    void resumed_data();
    void resumed();
    void texts_data();
    void texts();
    void windowCountsTheLastMinute();
};

// Both waiting kinds are covered; %1 is filled later with the pid or with the program name.
void tst_CountdownCondition::processEnds_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Countdown::Action>("action");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("note");
    QTest::newRow("pid, shut down") << Kind::ProcessEnds << Countdown::Action::ShutDown << "or when process %1 ends"
                                    << "Process %1 has ended: shutting down in 1 minute";
    QTest::newRow("program, restart") << Kind::ProgramEnds << Countdown::Action::Restart << "or when %1 ends"
                                      << "%1 has ended: restarting in 1 minute";
}

void tst_CountdownCondition::processEnds()
{
    QFETCH(Kind, kind);
    QFETCH(Countdown::Action, action);
    QFETCH(QString, waiting);
    QFETCH(QString, note);
    Sleeper sleeper;
    QVERIFY(sleeper.pid() > 0);
    const QString what = kind == Kind::ProcessEnds ? QString::number(sleeper.pid()) : sleeper.name;
    waiting = waiting.arg(what);
    note = note.arg(what);
    ManualTimeSource time(Start);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    // The empty factory gives no idle source; none of these conditions waits for idle time.
    CountdownCondition condition(surface, {}, &time);
    const QDateTime latest = Start.addSecs(3600);

    // An empty return means accepted; the surface is armed at once for the latest deadline, with
    // the condition shown as extra waiting text.
    QCOMPARE(condition.armWhen(action, latest, sleeper.condition(kind)), QString());
    QCOMPARE(window.requests, QStringList{armText(action, latest)});
    QCOMPARE(surface.waitingFor(), waiting);
    QCOMPARE(surface.conditionNote(), QString());
    QVERIFY(!condition.isMet());

    // Advancing 600000 ms puts the seen end at Start+600, so the new deadline is Start+660,
    // earlier than the armed Start+3600, which forces a second arm request.
    time.advance(600'000);
    sleeper.end();
    // The end is noticed asynchronously, so QTRY_VERIFY keeps the event loop running until the
    // condition reports it.
    QTRY_VERIFY(condition.isMet());
    // One minute from the moment the end was seen; the rest of the countdown goes on as armed.
    QCOMPARE(window.requests, (QStringList{armText(action, latest), armText(action, Start.addSecs(660))}));
    QCOMPARE(surface.deadline(), Start.addSecs(660));
    QCOMPARE(surface.waitingFor(), QString());
    QCOMPARE(surface.conditionNote(), note);
    // The met condition stays recorded; only the waiting text is cleared.
    QCOMPARE(condition.condition().kind, kind);
}

void tst_CountdownCondition::neverLater()
{
    Sleeper sleeper;
    ManualTimeSource time(Start);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    CountdownCondition condition(surface, {}, &time);
    // Only 40 seconds away, earlier than any end plus one minute, so the deadline must stay as
    // armed: no second request and no note.
    const QDateTime latest = Start.addSecs(40);
    QCOMPARE(condition.armWhen(Countdown::Action::ShutDown, latest, sleeper.condition(Kind::ProcessEnds)), QString());

    sleeper.end();
    QTRY_VERIFY(condition.isMet());
    QCOMPARE(window.requests, QStringList{armText(Countdown::Action::ShutDown, latest)});
    QCOMPARE(surface.deadline(), latest);
    QCOMPARE(surface.waitingFor(), QString());
    QCOMPARE(surface.conditionNote(), QString());
}

void tst_CountdownCondition::refused_data()
{
    QTest::addColumn<Condition>("given");
    QTest::addColumn<QString>("refusal");
    // Beyond the kernel's largest process id.
    QTest::newRow("process id") << Condition{Kind::ProcessEnds, 999'999'999, {}, 0} << "No process 999999999 runs.";
    QTest::newRow("program") << Condition{Kind::ProgramEnds, 0, QStringLiteral("vsp-no-such-program"), 0}
                             << "No program named vsp-no-such-program runs.";
    // The factory in refused() returns an empty pointer, standing for a desktop that gives no idle
    // time.
    QTest::newRow("idle without a source") << Condition{Kind::Idle, 0, {}, 1800}
                                           << "This desktop does not tell how long it has been idle, so Vesperon "
                                              "cannot wait for it.";
    QTest::newRow("no condition") << Condition{} << "There is no condition to wait for.";
}

void tst_CountdownCondition::refused()
{
    QFETCH(Condition, given);
    QFETCH(QString, refusal);
    ManualTimeSource time(Start);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    CountdownCondition condition(
        surface, [] { return std::unique_ptr<IdleSource>(); }, &time);
    QCOMPARE(condition.armWhen(Countdown::Action::ShutDown, Start.addSecs(3600), given), refusal);
    // A refusal leaves everything untouched: no request, nothing armed, and no condition kept.
    QCOMPARE(window.requests, QStringList());
    QVERIFY(!surface.isArmed());
    QCOMPARE(surface.waitingFor(), QString());
    QCOMPARE(condition.condition().kind, Kind::None);
}

void tst_CountdownCondition::droppedByDisarmingOrArmingAgain_data()
{
    QTest::addColumn<bool>("disarm");
    QTest::newRow("disarmed") << true;
    QTest::newRow("armed again") << false;
}

void tst_CountdownCondition::droppedByDisarmingOrArmingAgain()
{
    QFETCH(bool, disarm);
    Sleeper sleeper;
    ManualTimeSource time(Start);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    CountdownCondition condition(surface, {}, &time);
    // The spy must see exactly two emissions across arming, postponing and dropping, so postponing
    // emits nothing of its own.
    QSignalSpy changed(&condition, &CountdownCondition::changed);
    QCOMPARE(condition.armWhen(Countdown::Action::ShutDown, Start.addSecs(3600), sleeper.condition(Kind::ProcessEnds)),
             QString());
    // A postponed deadline keeps the condition.
    QCOMPARE(surface.postpone(600), QString());
    QCOMPARE(condition.condition().kind, Kind::ProcessEnds);
    // Disarming and arming again both end at the same point: the condition is dropped and its text
    // cleared.
    if (disarm)
        surface.disarm();
    else
        QCOMPARE(surface.arm(Countdown::Action::Restart, Start.addSecs(7200)), QString());
    QCOMPARE(condition.condition().kind, Kind::None);
    QCOMPARE(surface.waitingFor(), QString());
    QCOMPARE(changed.count(), 2);
    const QStringList requests = window.requests;

    sleeper.end();
    // Waits 300 ms so a watcher that was still running would have had time to react; the requests
    // must stay unchanged.
    QTest::qWait(300);
    QCOMPARE(window.requests, requests);
    QVERIFY(!condition.isMet());
}

void tst_CountdownCondition::resumed_data()
{
    // "met" and "gone" end the process before resume; "idle" asks for an idle condition under a
    // factory that gives no source.
    QTest::addColumn<QString>("kept"); // "running", "met", "gone", "idle"
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("waiting");
    QTest::newRow("running") << "running"
                             << ""
                             << "or when process %1 ends";
    QTest::newRow("met before") << "met"
                                << ""
                                << "";
    QTest::newRow("gone unseen") << "gone"
                                 << "The countdown no longer waits when process %1 ends: it was not seen ending; the "
                                    "deadline stays."
                                 << "";
    QTest::newRow("idle without a source") << "idle"
                                           << "The countdown no longer waits after 30 minutes idle: this desktop does "
                                              "not tell its idle time; the deadline stays."
                                           << "";
}

// A countdown restored from its record takes its condition back as it stood.
void tst_CountdownCondition::resumed()
{
    QFETCH(QString, kept);
    QFETCH(QString, said);
    QFETCH(QString, waiting);
    Sleeper sleeper;
    const qint64 pid = sleeper.pid();
    // Ending before resume tests both paths: with met set, the condition is taken back as met, and
    // without it, it is dropped as not seen ending.
    if (kept == u"gone" || kept == u"met")
        sleeper.end();
    said = said.arg(pid);
    waiting = waiting.arg(pid);
    ManualTimeSource time(Start);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    CountdownCondition condition(
        surface, [] { return std::unique_ptr<IdleSource>(); }, &time);
    const QDateTime deadline = Start.addSecs(3600);
    QCOMPARE(surface.arm(Countdown::Action::ShutDown, deadline), QString());
    const Condition given =
        kept == u"idle" ? Condition{Kind::Idle, 0, {}, 1800} : Condition{Kind::ProcessEnds, pid, {}, 0};
    // The second argument says whether the condition was already met; the return is empty or a
    // notice of why the condition was dropped.
    QCOMPARE(condition.resume(given, kept == u"met"), said);
    QCOMPARE(surface.waitingFor(), waiting);
    QCOMPARE(condition.isMet(), kept == u"met");
    // A non-empty notice means the condition was dropped, so the kind falls back to None.
    QCOMPARE(condition.condition().kind, said.isEmpty() ? given.kind : Kind::None);
    // Resuming never moves the restored deadline, whatever happens to the condition.
    QCOMPARE(surface.deadline(), deadline);
    if (kept != u"running")
        return;
    sleeper.end();
    QTRY_VERIFY(condition.isMet());
    // Time never advanced, so the end is seen at Start and the deadline moves to one minute later,
    // Start+60.
    QCOMPARE(surface.deadline(), Start.addSecs(60));
}

void tst_CountdownCondition::texts_data()
{
    QTest::addColumn<Condition>("given");
    QTest::addColumn<QString>("text");
    QTest::newRow("pid") << Condition{Kind::ProcessEnds, 4242, {}, 0} << "when process 4242 ends";
    QTest::newRow("program") << Condition{Kind::ProgramEnds, 0, QStringLiteral("ffmpeg"), 0} << "when ffmpeg ends";
    // 1800 seconds is 30 minutes, 5400 is 1 hour 30 minutes, and 61 is 1 minute 1 second; the none
    // row gives an empty text.
    QTest::newRow("idle minutes") << Condition{Kind::Idle, 0, {}, 1800} << "after 30 minutes idle";
    QTest::newRow("idle one hour and a half") << Condition{Kind::Idle, 0, {}, 5400} << "after 1 hour 30 minutes idle";
    QTest::newRow("idle a minute and a second") << Condition{Kind::Idle, 0, {}, 61} << "after 1 minute 1 second idle";
    QTest::newRow("idle seconds") << Condition{Kind::Idle, 0, {}, 45} << "after 45 seconds idle";
    QTest::newRow("none") << Condition{} << "";
}

void tst_CountdownCondition::texts()
{
    QFETCH(Condition, given);
    QFETCH(QString, text);
    QCOMPARE(CountdownCondition::describe(given), text);
}

// The window's own countdown takes the earlier deadline: no arming sound again, the label says what
// it waits for and then what happened, the one-minute warning and the final sound follow, and the
// forced request is made once, a minute after the end was seen.
void tst_CountdownCondition::windowCountsTheLastMinute()
{
    Sleeper sleeper;
    const qint64 pid = sleeper.pid();
    // The fixture window starts at 22:00 today with its own time source, which the condition
    // shares.
    Fixture f(QTime(22, 0));
    CountdownSurface &surface = f.window->surface();
    CountdownCondition condition(surface, {}, &f.time);
    // The deadline of 23:20 is 80 minutes away, so the label shows 01:20:00 after one tick.
    QCOMPARE(condition.armWhen(Countdown::Action::ShutDown, QDateTime(MainWindowTest::Today, QTime(23, 20)),
                               sleeper.condition(Kind::ProcessEnds)),
             QString());
    // Arming plays its sound once; the player is cleared so later checks see only later sounds.
    QCOMPARE(f.played(), QStringList{QStringLiteral("skill.wav")});
    f.player.clear();
    f.tick();
    QCOMPARE(f.remainsText(), QStringLiteral("Time until Shutdown: 01:20:00 or when process %1 ends").arg(pid));
    // The longer text takes a second line, whole, above the frame below.
    auto *label = f.window->findChild<QLabel *>(QStringLiteral("lblRemains"));
    const QRect frame = f.window->findChild<QWidget *>(QStringLiteral("frmdummy"))->geometry();
    // 19 is the single-line height, as the last check shows once the plain countdown is back.
    QVERIFY(label->height() > 19);
    QCOMPARE(label->height(), label->heightForWidth(label->width()));
    QVERIFY(label->geometry().bottom() < frame.top());

    // Running 600 seconds reaches 22:10, so the end is seen then and the deadline becomes 22:11.
    f.run(600);
    sleeper.end();
    QTRY_VERIFY(condition.isMet());
    QCOMPARE(surface.deadline(), QDateTime(MainWindowTest::Today, QTime(22, 11)));
    QCOMPARE(f.remainsText(), QStringLiteral("Process %1 has ended: shutting down in 1 minute").arg(pid));
    f.run(59);
    // After 59 of the last 60 seconds the one-minute warning has sounded, but the forced request
    // is not made yet.
    QCOMPARE(f.played(), QStringList{QStringLiteral("s1min.wav (wait)")});
    QCOMPARE(f.requests(), QString());
    // Two more seconds pass 22:11, so the final sound plays and the forced request is made.
    f.run(2);
    QCOMPARE(f.played(), (QStringList{"s1min.wav (wait)", "s0mdown.wav (wait)"}));
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
    // Another 120 seconds add no second forced request.
    f.run(120);
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
    // A plain countdown armed again has its one line back.
    f.option(2)->click();
    QCOMPARE(f.remainsText(), QString());
    // Arms a plain countdown an hour ahead; one tick later the label shows 00:59:59 on one line.
    f.setDeadline(3600);
    f.arm(0);
    f.tick();
    QCOMPARE(label->height(), 19);
    QCOMPARE(f.remainsText(), QStringLiteral("Time until Shutdown: 00:59:59"));
}

QTEST_MAIN(tst_CountdownCondition)
#include "tst_countdowncondition.moc"
