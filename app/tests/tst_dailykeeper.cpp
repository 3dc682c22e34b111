// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfacestandin.h"

#include <autostartentry.h>
#include <countdownsurface.h>
#include <dailykeeper.h>
#include <deadlinetext.h>
#include <manualtimesource.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Action = Countdown::Action;

namespace {
// Day is the fixed calendar day every case starts on, so each expected deadline is written as Day
// or Day.addDays(n) plus a time of day and never depends on the real clock.
const QDate Day(2026, 12, 10);
// Program is handed to every DailyKeeper; the cases below only read back the schedule stored in
// the autostart entry, not what it keeps of this path.
const QString Program = QStringLiteral("/usr/bin/vesperon");

// Builds the exact line SurfaceStandIn records for an arm request, using the same action name and
// deadline text as DeadlineText, so QCOMPAREs on window.requests match string for string.
QString armText(Action action, const QDateTime &deadline)
{
    return QStringLiteral("arm %1 %2").arg(DeadlineText::actionName(action), DeadlineText::isoText(deadline));
}
} // namespace

// The daily schedule on a countdown surface without a window, by an injected clock, with its
// autostart entry in a configuration folder of the test's own.
class tst_DailyKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void setArmsTheNextOccurrence_data();
    void setArmsTheNextOccurrence();
    void skipNext();
    void cancelRemovesOnlyItsEntry();
    void disarmingSkipsThatEveningOnly();
    void carriedOutArmsTheNextDay_data();
    void carriedOutArmsTheNextDay();
    void anotherCountdownIsLeftAlone();
    void acrossARestart();
    void aSkippedEveningOutlivesALogin_data();
    void aSkippedEveningOutlivesALogin();

private:
    // Each call makes a new AutostartEntry on the same file inside the test's configuration
    // folder, so reading it after a keeper acted shows what was written to disk rather than any
    // state held by the keeper.
    AutostartEntry entry() const
    {
        return AutostartEntry(m_config->filePath(QStringLiteral("autostart/org.vesperon.Vesperon-daily.desktop")),
                              false);
    }

    // Recreated in init before every test function, so each one starts with an empty configuration
    // folder and no autostart file left by an earlier case.
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_DailyKeeper::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
}

// Worked row "after midnight": at 23:45 on Day the time 00:15 has already passed for Day, so the
// next 00:15 falls on Day+1, only 30 minutes ahead; "skipping tonight" moves a still-future 23:30
// to Day+1.
void tst_DailyKeeper::setArmsTheNextOccurrence_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("skipFirst");
    QTest::addColumn<QDateTime>("armed");
    QTest::newRow("tonight") << QDateTime(Day, QTime(22, 0)) << QTime(23, 30) << false << QDateTime(Day, QTime(23, 30));
    QTest::newRow("passed: tomorrow") << QDateTime(Day, QTime(23, 45)) << QTime(23, 30) << false
                                      << QDateTime(Day.addDays(1), QTime(23, 30));
    QTest::newRow("after midnight") << QDateTime(Day, QTime(23, 45)) << QTime(0, 15) << false
                                    << QDateTime(Day.addDays(1), QTime(0, 15));
    QTest::newRow("skipping tonight") << QDateTime(Day, QTime(22, 0)) << QTime(23, 30) << true
                                      << QDateTime(Day.addDays(1), QTime(23, 30));
}

// set reports success with an empty string; the case then expects exactly one arm request, the
// armed countdown counted as the keeper's own occurrence, a description of the action name plus
// HH:mm, and the same time and action persisted in the entry.
void tst_DailyKeeper::setArmsTheNextOccurrence()
{
    QFETCH(QDateTime, now);
    QFETCH(QTime, at);
    QFETCH(bool, skipFirst);
    QFETCH(QDateTime, armed);
    ManualTimeSource time(now);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.set(Action::ShutDown, at, skipFirst), QString());
    QCOMPARE(window.requests, QStringList{armText(Action::ShutDown, armed)});
    QVERIFY(keeper.isOccurrenceArmed());
    QCOMPARE(keeper.description(), QStringLiteral("shutdown ") + at.toString(QStringLiteral("HH:mm")));
    const std::optional<AutostartEntry::Schedule> written = entry().read();
    QVERIFY(written);
    QCOMPARE(written->time, at);
    QCOMPARE(written->action, Action::ShutDown);
}

// Before any schedule skipNext only returns the message; after set at 22:00 each skip re-arms one
// day later, giving requests for Day, Day+1 and Day+2, with skippedThrough naming the last evening
// skipped, Day+1.
void tst_DailyKeeper::skipNext()
{
    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.skipNext(), QStringLiteral("No daily shut down or restart is set."));
    QCOMPARE(keeper.set(Action::Restart, QTime(23, 30)), QString());
    QCOMPARE(keeper.skipNext(), QString());
    QCOMPARE(keeper.skipNext(), QString());
    QCOMPARE(window.requests,
             (QStringList{armText(Action::Restart, QDateTime(Day, QTime(23, 30))),
                          armText(Action::Restart, QDateTime(Day.addDays(1), QTime(23, 30))),
                          armText(Action::Restart, QDateTime(Day.addDays(2), QTime(23, 30)))}));
    QCOMPARE(keeper.skippedThrough(), Day.addDays(1));
    QVERIFY(entry().read());

    // An occurrence postponed past its moment is skipped by arming the next, not the one after.
    window.requests.clear();
    // At 23:31 on Day+2 that evening's 23:30 has already passed, so after the postpone the
    // expected arm is Day+3 at 23:30 rather than Day+4.
    time.setCurrentDateTime(QDateTime(Day.addDays(2), QTime(23, 31)));
    QCOMPARE(surface.postpone(600), QString());
    QCOMPARE(keeper.skipNext(), QString());
    QCOMPARE(window.requests.last(), armText(Action::Restart, QDateTime(Day.addDays(3), QTime(23, 30))));
}

// A foreign desktop file is placed in the same autostart folder first, so the case can prove that
// cancel deletes only the keeper's own file and leaves its neighbour.
void tst_DailyKeeper::cancelRemovesOnlyItsEntry()
{
    QDir(m_config->path()).mkpath(QStringLiteral("autostart"));
    const QString other = m_config->filePath(QStringLiteral("autostart/other.desktop"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    file.close();

    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
    // Attached after set, so the count of one covers only the change caused by cancel.
    QSignalSpy changed(&keeper, &DailyKeeper::changed);
    QCOMPARE(keeper.cancel(), QString());
    QCOMPARE(window.requests.last(), QStringLiteral("disarm"));
    QVERIFY(!keeper.isSet());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QFile::exists(entry().filePath()));
    QVERIFY(QFile::exists(other));
    QCOMPARE(keeper.cancel(), QStringLiteral("No daily shut down or restart is set."));
    // Past midnight a live schedule would be due for a new evening; with it cancelled armNextIfDue
    // must arm nothing.
    time.setCurrentDateTime(QDateTime(Day.addDays(1), QTime(0, 0)));
    QVERIFY(!keeper.armNextIfDue());
}

// The surface is disarmed directly, not through the keeper; the keeper must still keep its
// schedule and entry but mark Day as skipped.
void tst_DailyKeeper::disarmingSkipsThatEveningOnly()
{
    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
    surface.disarm();
    QVERIFY(keeper.isSet());
    QVERIFY(!surface.isArmed());
    QCOMPARE(keeper.skippedThrough(), Day);
    QVERIFY(entry().read());
    // Not again that evening: only once its moment has passed, for the next day.
    time.setCurrentDateTime(QDateTime(Day, QTime(23, 29)));
    QVERIFY(!keeper.armNextIfDue());
    // At 23:29 the skipped 23:30 is still ahead, so nothing is armed; at 23:30:30 it has passed
    // and Day+1 is armed, and a second call returns false because that occurrence is already
    // armed.
    time.setCurrentDateTime(QDateTime(Day, QTime(23, 30, 30)));
    QVERIFY(keeper.armNextIfDue());
    QCOMPARE(window.requests.last(), armText(Action::ShutDown, QDateTime(Day.addDays(1), QTime(23, 30))));
    QVERIFY(!keeper.armNextIfDue());
}

// done is the success passed to reportActionAnswered and disarmed adds a later reportDisarmed;
// armNextIfDue is expected to return done and to arm Day+1 only when done is true.
void tst_DailyKeeper::carriedOutArmsTheNextDay_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("disarmed");
    QTest::newRow("left armed") << true << false;
    QTest::newRow("disarmed since") << true << true;
    // A refused action stays to be asked again: the occurrence is not replaced.
    QTest::newRow("refused") << false << false;
}

void tst_DailyKeeper::carriedOutArmsTheNextDay()
{
    QFETCH(bool, done);
    QFETCH(bool, disarmed);
    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
    // The clock is moved to the deadline before the action is reported, so the occurrence counts
    // as reached when the answer arrives.
    time.setCurrentDateTime(QDateTime(Day, QTime(23, 30)));
    surface.reportActionStarted();
    surface.reportActionAnswered(done, done ? QString() : QStringLiteral("authentication is required"));
    // The window stays armed with its action carried out, until it is disarmed or armed again.
    if (disarmed)
        surface.reportDisarmed();
    // One minute past the moment: for the refused row the last request is still the arm of Day at
    // 23:30 made by set, since nothing new is armed.
    time.setCurrentDateTime(QDateTime(Day, QTime(23, 31)));
    QCOMPARE(keeper.armNextIfDue(), done);
    QCOMPARE(window.requests.last(), armText(Action::ShutDown, QDateTime(Day.addDays(done ? 1 : 0), QTime(23, 30))));
}

// A manual Restart at 22:30 replaces the keeper's occurrence on the surface; the keeper must
// neither claim it as its own nor arm over it while it runs.
void tst_DailyKeeper::anotherCountdownIsLeftAlone()
{
    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
    QCOMPARE(surface.arm(Action::Restart, QDateTime(Day, QTime(22, 30))), QString());
    QVERIFY(!keeper.isOccurrenceArmed());
    QVERIFY(!keeper.armNextIfDue());
    surface.disarm();
    // Disarming the other countdown skips nothing: tonight's occurrence is armed again.
    QCOMPARE(keeper.skippedThrough(), QDate());
    QVERIFY(keeper.armNextIfDue());
    QCOMPARE(window.requests.last(), armText(Action::ShutDown, QDateTime(Day, QTime(23, 30))));
    // Cancelling the schedule leaves a countdown that is not its occurrence armed.
    QCOMPARE(surface.arm(Action::Restart, QDateTime(Day, QTime(22, 30))), QString());
    QCOMPARE(keeper.cancel(), QString());
    // The other countdown survives cancel, so cancel only disarms the surface when the armed
    // countdown is the keeper's occurrence.
    QVERIFY(surface.isArmed());
}

// The machine went down at 23:30; at the next login the autostart entry starts Vesperon with the
// schedule's option, which arms that evening's occurrence.
void tst_DailyKeeper::acrossARestart()
{
    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    {
        CountdownSurface surface;
        SurfaceStandIn window(surface);
        DailyKeeper keeper(surface, entry(), Program, &time);
        QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
    }
    // At 08:00 on Day+1, Day's 23:30 is long past, so setting the kept action and time must arm
    // Day+1 at 23:30.
    time.setCurrentDateTime(QDateTime(Day.addDays(1), QTime(8, 0)));
    const std::optional<AutostartEntry::Schedule> kept = entry().read();
    QVERIFY(kept);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    QCOMPARE(keeper.set(kept->action, kept->time), QString());
    QCOMPARE(window.requests, QStringList{armText(Action::ShutDown, QDateTime(Day.addDays(1), QTime(23, 30)))});

    // A schedule restored with the evening it skipped arms the one after.
    CountdownSurface another;
    SurfaceStandIn otherWindow(another);
    DailyKeeper restored(another, entry(), Program, &time);
    // The third argument is the skipped-through day; with Day+1 skipped the arm goes to Day+2
    // although Day+1's 23:30 is still ahead at 08:00.
    restored.restore(Action::ShutDown, QTime(23, 30), Day.addDays(1));
    QCOMPARE(otherWindow.requests, QStringList{armText(Action::ShutDown, QDateTime(Day.addDays(2), QTime(23, 30)))});
}

// Rows give how Day's evening was skipped, the login time and the expected arm; every row expects
// Day+1 at 23:30.
void tst_DailyKeeper::aSkippedEveningOutlivesALogin_data()
{
    QTest::addColumn<QString>("skippedBy");
    QTest::addColumn<QTime>("login");
    QTest::addColumn<QDateTime>("armed");
    const QDateTime tomorrow(Day.addDays(1), QTime(23, 30));
    QTest::newRow("disarmed, same evening") << "disarm" << QTime(22, 30) << tomorrow;
    QTest::newRow("--skip-next, same evening") << "skip" << QTime(22, 30) << tomorrow;
    QTest::newRow("disarmed, next morning") << "disarm" << QTime(8, 0) << tomorrow;
}

// Vesperon ends with the session; the autostart entry starts it with the schedule's option at the
// next login. An evening that was skipped stays skipped.
void tst_DailyKeeper::aSkippedEveningOutlivesALogin()
{
    QFETCH(QString, skippedBy);
    QFETCH(QTime, login);
    QFETCH(QDateTime, armed);
    ManualTimeSource time(QDateTime(Day, QTime(22, 0)));
    {
        CountdownSurface surface;
        SurfaceStandIn window(surface);
        DailyKeeper keeper(surface, entry(), Program, &time);
        QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
        if (skippedBy == u"disarm")
            surface.disarm();
        else
            QCOMPARE(keeper.skipNext(), QString());
    }
    QCOMPARE(entry().read()->skippedThrough, Day);
    // Logins before noon are placed on Day+1, later ones on Day; at 22:30 on Day the stored skip
    // is what keeps Day's 23:30 from being armed.
    time.setCurrentDateTime(QDateTime(login < QTime(12, 0) ? Day.addDays(1) : Day, login));
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    DailyKeeper keeper(surface, entry(), Program, &time);
    // Setting the same action and time as the stored schedule keeps the skipped-through day read
    // from the entry, unlike a set with a different time.
    QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 30)), QString());
    QCOMPARE(window.requests, QStringList{armText(Action::ShutDown, armed)});
    // Another time of day is another schedule: nothing of the old one is skipped.
    QCOMPARE(keeper.set(Action::ShutDown, QTime(23, 45)), QString());
    QCOMPARE(entry().read()->skippedThrough, QDate());
}

QTEST_MAIN(tst_DailyKeeper)
#include "tst_dailykeeper.moc"
