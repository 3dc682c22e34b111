// SPDX-License-Identifier: GPL-3.0-or-later
#include <countdownmath.h>

#include <QTest>

using namespace CountdownMath;

class tst_CountdownMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatRemaining_data();
    void formatRemaining();
    void proposal_data();
    void proposal();
    void delayToStep_data();
    void delayToStep();
    void deadlineOfEntries_data();
    void deadlineOfEntries();
    void entriesOfDeadline_data();
    void entriesOfDeadline();
};

// Under a day the text is HH:MM:SS; from 86400 up the whole days come first with "Tg.", for
// example 93784 = 86400 + 7384 gives 1 day 02:03:04.
void tst_CountdownMath::formatRemaining_data()
{
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00:00:00";
    QTest::newRow("59") << 59 << "00:00:59";
    QTest::newRow("3599") << 3599 << "00:59:59";
    QTest::newRow("3600") << 3600 << "01:00:00";
    QTest::newRow("86399") << 86399 << "23:59:59";
    QTest::newRow("86400") << 86400 << "1 Tg. 00:00:00";
    QTest::newRow("93784") << 93784 << "1 Tg. 02:03:04";
    QTest::newRow("1000000") << 1000000 << "11 Tg. 13:46:40";
    // 2147483647 seconds is 24855 days (2147472000 s) plus 11647 s, which is 03:14:07.
    QTest::newRow("largest") << 2147483647 << "24855 Tg. 03:14:07";
}

void tst_CountdownMath::formatRemaining()
{
    QFETCH(qint32, seconds);
    QTEST(FormatRemaining(seconds), "text");
}

// The proposal is one hour after now, rounded to the whole second with halves to even, for example
// 22:30 gives 84600 (23:30) today.
void tst_CountdownMath::proposal_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<qint32>("seconds");
    QTest::newRow("22:30") << QTime(22, 30) << 0 << 84600;
    // 23:30 plus an hour is 00:30, so the date moves to tomorrow with 1800 seconds.
    QTest::newRow("23:30 is tomorrow") << QTime(23, 30) << 1 << 1800;
    // Exactly 24:00 stays on today's date as 86400 seconds instead of tomorrow with 0.
    QTest::newRow("23:00 stays today") << QTime(23, 0) << 0 << 86400;
    // 22:59:59.5 rounds up to the even 23:00:00, and 23:00:00.5 rounds down to it; both give
    // 86400.
    QTest::newRow("22:59:59.5 to even") << QTime(22, 59, 59, 500) << 0 << 86400;
    QTest::newRow("23:00:00.5 to even") << QTime(23, 0, 0, 500) << 0 << 86400;
    // 23:00:00.6 rounds to 23:00:01, and an hour later is 00:00:01 tomorrow, so 1 second.
    QTest::newRow("23:00:00.6") << QTime(23, 0, 0, 600) << 1 << 1;
    QTest::newRow("midnight") << QTime(0, 0) << 0 << 3600;
}

void tst_CountdownMath::proposal()
{
    QFETCH(QTime, now);
    QFETCH(int, dayOffset);
    // December 31 means a move to the next day also crosses into the next year.
    const QDate today(2026, 12, 31);
    const Proposal p = proposeDeadline(QDateTime(today, now));
    QCOMPARE(p.date, today.addDays(dayOffset));
    QTEST(p.secondsPastMidnight, "seconds");
}

// The target is 2 ms past each second: offsets 2 to 21 count as in step (delay 0), and any other
// offset waits for the next target, for example 300 gives 1002 - 300 = 702.
void tst_CountdownMath::delayToStep_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<int>("delay");
    QTest::newRow("on the second") << 0 << 2;
    QTest::newRow("in step") << 2 << 0;
    QTest::newRow("drifted a little") << 21 << 0;
    QTest::newRow("drifted too far") << 22 << 980;
    QTest::newRow("early in the second") << 300 << 702;
    QTest::newRow("on the half") << 502 << 500;
    QTest::newRow("just before the second") << 999 << 3;
}

void tst_CountdownMath::delayToStep()
{
    QFETCH(int, msec);
    QTEST(CountdownMath::delayToStep(msec), "delay");
}

// The one conversion between the entries and a deadline, by the one rule: whole seconds, a fraction
// rounded to the nearest with halves to the even neighbour, days carried into the date.
void tst_CountdownMath::deadlineOfEntries_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QDateTime>("deadline");
    const QDate day(2026, 12, 10);
    QTest::newRow("whole") << day << 36000.0 << QDateTime(day, QTime(10, 0));
    QTest::newRow("fraction down") << day << 36000.4 << QDateTime(day, QTime(10, 0));
    QTest::newRow("fraction up") << day << 36000.6 << QDateTime(day, QTime(10, 0, 1));
    QTest::newRow("half to even, down") << day << 36000.5 << QDateTime(day, QTime(10, 0));
    QTest::newRow("half to even, up") << day << 36001.5 << QDateTime(day, QTime(10, 0, 2));
    QTest::newRow("midnight of the next day") << day << 86400.0 << QDateTime(day.addDays(1), QTime(0, 0));
    // 2.5 × 86400 = 216000 seconds is two days and 43200 seconds, which is 12:00.
    QTest::newRow("days carried") << day << 2.5 * 86400 << QDateTime(day.addDays(2), QTime(12, 0));
    // -3600 seconds is one hour before midnight, so 23:00 on the day before.
    QTest::newRow("negative seconds, the day before") << day << -3600.0 << QDateTime(day.addDays(-1), QTime(23, 0));
    QTest::newRow("no date") << QDate() << 36000.0 << QDateTime();
    QTest::newRow("not a number") << day << qQNaN() << QDateTime();
    QTest::newRow("infinite") << day << qInf() << QDateTime();
    // 4.0e11 seconds is about 12,700 years, past the ten-thousand-year limit, so the result is
    // invalid like the NaN and infinite rows.
    QTest::newRow("beyond ten thousand years") << day << 4.0e11 << QDateTime();
}

void tst_CountdownMath::deadlineOfEntries()
{
    QFETCH(QDate, date);
    QFETCH(double, seconds);
    QTEST(deadlineOf(date, seconds), "deadline");
}

void tst_CountdownMath::entriesOfDeadline_data()
{
    QTest::addColumn<QDateTime>("deadline");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint32>("seconds");
    const QDate day(2026, 12, 10);
    // 10:00:05 is 36005 seconds; exactly .500 rounds to the even neighbour, so 36006.
    QTest::newRow("whole") << QDateTime(day, QTime(10, 0, 5)) << day << 36005;
    QTest::newRow("fraction down") << QDateTime(day, QTime(10, 0, 5, 499)) << day << 36005;
    QTest::newRow("fraction up") << QDateTime(day, QTime(10, 0, 5, 501)) << day << 36006;
    QTest::newRow("half to even") << QDateTime(day, QTime(10, 0, 5, 500)) << day << 36006;
    // 23:59:59.600 rounds to 86400, which carries into the next day as 0 seconds.
    QTest::newRow("into the next day") << QDateTime(day, QTime(23, 59, 59, 600)) << day.addDays(1) << 0;
}

void tst_CountdownMath::entriesOfDeadline()
{
    QFETCH(QDateTime, deadline);
    const Entries entries = entriesOf(deadline);
    QTEST(entries.date, "date");
    QTEST(entries.secondsPastMidnight, "seconds");
    // And back: the entries hold the same deadline, to the second.
    QCOMPARE(deadlineOf(entries.date, entries.secondsPastMidnight), toWholeSecond(deadline));
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_CountdownMath)
#include "tst_countdownmath.moc"
