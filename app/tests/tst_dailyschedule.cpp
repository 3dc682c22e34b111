// SPDX-License-Identifier: GPL-3.0-or-later
#include <dailyschedule.h>
#include <manualtimesource.h>

#include <QTest>

using Action = DailySchedule::Action;

// The daily schedule's next moment by an injected clock, in Europe/Berlin (the test's time zone),
// across midnight and both changes of the clocks, skipped evenings and a restart.
class tst_DailySchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fails the whole run unless TZ is Europe/Berlin, because every expected moment below is
    // written in UTC for that zone's offsets: one hour in winter, two in summer.
    void initTestCase();
    void nextOccurrence_data();
    void nextOccurrence();
    void skippingEvenings();
    void restoredAfterARestart();
    void setAndCleared();
    void timeText_data();
    void timeText();
};

namespace {
// Built without a time spec, so the value is local time in the test's zone; utc below marks its
// value as UTC instead.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}
} // namespace

void tst_DailySchedule::initTestCase()
{
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
}

// Expected moments are in UTC so each row names one exact instant even where local times repeat or
// are skipped; for example 23:30 in winter is 22:30 UTC.
void tst_DailySchedule::nextOccurrence_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("expected"); // in UTC, the moment meant

    QTest::newRow("later today") << "23:30" << local(2026, 12, 11, 14, 20) << utc(2026, 12, 11, 22, 30);
    QTest::newRow("a second before") << "23:30" << local(2026, 12, 11, 23, 29, 59) << utc(2026, 12, 11, 22, 30);
    QTest::newRow("at the very moment: tomorrow")
        << "23:30" << local(2026, 12, 11, 23, 30) << utc(2026, 12, 12, 22, 30);
    QTest::newRow("passed: tomorrow") << "23:30" << local(2026, 12, 11, 23, 45) << utc(2026, 12, 12, 22, 30);
    QTest::newRow("across midnight") << "00:15" << local(2026, 12, 11, 23, 50) << utc(2026, 12, 11, 23, 15);
    QTest::newRow("after midnight, the same day") << "00:15" << local(2026, 12, 12, 0, 5) << utc(2026, 12, 11, 23, 15);
    QTest::newRow("into the new year") << "23:30" << local(2026, 12, 31, 23, 45) << utc(2027, 1, 1, 22, 30);
    QTest::newRow("into a leap day") << "07:05" << local(2028, 2, 28, 8, 0) << utc(2028, 2, 29, 6, 5);

    // The clocks go forward on 2026-03-29 at 02:00 CET to 03:00 CEST.
    QTest::newRow("the evening before they go forward")
        << "23:30" << local(2026, 3, 28, 23, 45) << utc(2026, 3, 29, 21, 30);
    // Local 02:30 does not exist on the night the clocks go forward; the rows expect the moment of
    // the jump itself, 01:00 UTC, which is 03:00 summer time.
    QTest::newRow("a time they skip: when they jump") << "02:30" << local(2026, 3, 29, 1, 0) << utc(2026, 3, 29, 1, 0);
    QTest::newRow("the first minute they skip") << "02:00" << local(2026, 3, 29, 1, 59) << utc(2026, 3, 29, 1, 0);
    QTest::newRow("a time they skip, from the evening before")
        << "02:30" << local(2026, 3, 28, 22, 0) << utc(2026, 3, 29, 1, 0);
    // At 03:10 the jump has passed, so the next 02:30 is the following day's, 00:30 UTC at the
    // summer offset of two hours.
    QTest::newRow("a time they skip, after the jump: the next day's")
        << "02:30" << local(2026, 3, 29, 3, 10) << utc(2026, 3, 30, 0, 30);
    QTest::newRow("the first time after the jump") << "03:00" << local(2026, 3, 29, 1, 0) << utc(2026, 3, 29, 1, 0);

    // The clocks go back on 2026-10-25 at 03:00 CEST to 02:00 CET: 02:00 to 02:59 come twice.
    QTest::newRow("a time shown twice: the first") << "02:30" << local(2026, 10, 25, 1, 0) << utc(2026, 10, 25, 0, 30);
    // 00:45 UTC is 02:45 summer time, after the first 02:30 (00:30 UTC) and before the second
    // (01:30 UTC); the expected moment is the next day's 02:30, 01:30 UTC in winter, so the
    // repeated 02:30 is never chosen.
    QTest::newRow("between the two: tomorrow's, not the second")
        << "02:30" << utc(2026, 10, 25, 0, 45).toLocalTime() << utc(2026, 10, 26, 1, 30);
    // 01:15 UTC is 02:15 winter time inside the repeated hour, yet the next day's 02:30 is still
    // expected.
    QTest::newRow("in the hour shown again, before the second: tomorrow's")
        << "02:30" << utc(2026, 10, 25, 1, 15).toLocalTime() << utc(2026, 10, 26, 1, 30);
    QTest::newRow("the night they go back") << "23:30" << local(2026, 10, 24, 23, 45) << utc(2026, 10, 25, 22, 30);
}

void tst_DailySchedule::nextOccurrence()
{
    QFETCH(QString, time);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);

    const ManualTimeSource clock(now);
    DailySchedule schedule(clock);
    schedule.set(Action::ShutDown, DailySchedule::parseTime(time));
    const QDateTime next = schedule.next();
    QCOMPARE(next.toUTC(), expected);
    // nextAfter takes the instant explicitly while next reads the injected clock; both must give
    // the same moment.
    QCOMPARE(schedule.nextAfter(now).toUTC(), expected);
    // As the countdown counts it: in real seconds.
    QCOMPARE(now.secsTo(next), now.secsTo(expected));
}

// Each skipNext moves skippedThrough forward by one evening, starting with the one next() would
// have returned.
void tst_DailySchedule::skippingEvenings()
{
    ManualTimeSource clock(local(2026, 12, 11, 14, 20));
    DailySchedule schedule(clock);
    schedule.set(Action::Restart, QTime(23, 30));
    QCOMPARE(schedule.next(), local(2026, 12, 11, 23, 30));
    QCOMPARE(schedule.skippedThrough(), QDate());

    schedule.skipNext();
    QCOMPARE(schedule.skippedThrough(), QDate(2026, 12, 11));
    QCOMPARE(schedule.next(), local(2026, 12, 12, 23, 30));
    schedule.skipNext();
    QCOMPARE(schedule.skippedThrough(), QDate(2026, 12, 12));
    QCOMPARE(schedule.next(), local(2026, 12, 13, 23, 30));

    // Once the skipped evenings have passed, every evening counts again.
    clock.setCurrentDateTime(local(2026, 12, 13, 23, 31));
    QCOMPARE(schedule.next(), local(2026, 12, 14, 23, 30));

    // This evening's has passed: skipping skips tomorrow's, the one armed.
    clock.setCurrentDateTime(local(2026, 12, 20, 23, 45));
    // 23:30 has already passed at 23:45, so next() pointed at the following evening; skipping that
    // one moves next() two days ahead.
    schedule.skipNext();
    QCOMPARE(schedule.next(), local(2026, 12, 22, 23, 30));

    // A schedule set anew forgets the skips.
    schedule.set(Action::Restart, QTime(23, 30));
    QCOMPARE(schedule.skippedThrough(), QDate());
    // The clock still reads 23:45 on the same day, so the fresh schedule's next occurrence is the
    // following evening.
    QCOMPARE(schedule.next(), local(2026, 12, 21, 23, 30));

    // A skip across the change of the clocks.
    clock.setCurrentDateTime(local(2026, 3, 28, 12, 0));
    schedule.set(Action::ShutDown, QTime(2, 30));
    schedule.skipNext();
    // Set at noon the day before the spring change for 02:30; the skip drops the night of the
    // jump, leaving the next night's 02:30, 00:30 UTC at summer offset.
    QCOMPARE(schedule.next().toUTC(), utc(2026, 3, 30, 0, 30));
}

void tst_DailySchedule::restoredAfterARestart()
{
    ManualTimeSource clock(local(2026, 12, 11, 20, 0));
    DailySchedule before(clock);
    before.set(Action::ShutDown, QTime(23, 30));
    before.skipNext();

    // Vesperon starts again at the next login with what it kept: the same next moment.
    clock.setCurrentDateTime(local(2026, 12, 11, 22, 0));
    DailySchedule after(clock);
    // Only action, time and skippedThrough are carried over, which must be enough to reproduce the
    // same next moment.
    after.set(before.action(), before.time());
    after.setSkippedThrough(before.skippedThrough());
    QCOMPARE(after.next(), before.next());
    QCOMPARE(after.next(), local(2026, 12, 12, 23, 30));
    QCOMPARE(after.action(), Action::ShutDown);

    // The machine came back after the shut down: the next evening's.
    clock.setCurrentDateTime(local(2026, 12, 13, 7, 30));
    // At 07:30 two days later the skipped evening lies behind, so that same day's 23:30 is next.
    QCOMPARE(after.next(), local(2026, 12, 13, 23, 30));
}

void tst_DailySchedule::setAndCleared()
{
    const ManualTimeSource clock(local(2026, 12, 11, 14, 20));
    DailySchedule schedule(clock);
    QVERIFY(!schedule.isSet());
    QVERIFY(!schedule.next().isValid());

    // Seconds and milliseconds are dropped: 23:30:45.500 is kept as 23:30.
    schedule.set(Action::Restart, QTime(23, 30, 45, 500));
    QVERIFY(schedule.isSet());
    QCOMPARE(schedule.time(), QTime(23, 30));
    QCOMPARE(schedule.action(), Action::Restart);
    QCOMPARE(schedule.next(), local(2026, 12, 11, 23, 30));

    schedule.skipNext();
    schedule.clear();
    QVERIFY(!schedule.isSet());
    QVERIFY(!schedule.next().isValid());
    QCOMPARE(schedule.skippedThrough(), QDate());
    // Without a schedule skipNext has nothing to skip and leaves skippedThrough invalid.
    schedule.skipNext();
    QCOMPARE(schedule.skippedThrough(), QDate());

    schedule.set(Action::ShutDown, QTime());
    QVERIFY(!schedule.isSet());
}

// The rows accept H:MM or HH:MM with an hour up to 23 and a two-digit minute up to 59, and refuse
// 24:00, minute 60, seconds, a missing colon, a one-digit minute, a leading blank, a switch and
// empty text; timeText writes HH:mm, and empty text for an invalid time.
void tst_DailySchedule::timeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time"); // invalid: refused
    QTest::addColumn<QString>("written");

    QTest::newRow("23:30") << "23:30" << QTime(23, 30) << "23:30";
    QTest::newRow("one-digit hour") << "7:05" << QTime(7, 5) << "07:05";
    QTest::newRow("leading zero") << "07:05" << QTime(7, 5) << "07:05";
    QTest::newRow("midnight") << "00:00" << QTime(0, 0) << "00:00";
    QTest::newRow("24:00") << "24:00" << QTime() << "";
    QTest::newRow("minute 60") << "23:60" << QTime() << "";
    QTest::newRow("with seconds") << "23:30:15" << QTime() << "";
    QTest::newRow("no colon") << "2330" << QTime() << "";
    QTest::newRow("one-digit minute") << "23:5" << QTime() << "";
    QTest::newRow("a blank before") << " 23:30" << QTime() << "";
    QTest::newRow("a switch") << "-3" << QTime() << "";
    QTest::newRow("empty") << "" << QTime() << "";
}

void tst_DailySchedule::timeText()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QFETCH(QString, written);
    QCOMPARE(DailySchedule::parseTime(text), time);
    QCOMPARE(DailySchedule::timeText(time), written);
}

QTEST_GUILESS_MAIN(tst_DailySchedule)
#include "tst_dailyschedule.moc"
