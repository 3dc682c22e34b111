// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowfixture.h"
#include "surfacestandin.h"
#include <countdownrecord.h>
#include <countdownsurface.h>
#include <deadlinetext.h>

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace MainWindowTest;

namespace {
// An empty array when the file cannot be opened, so a missing file and an empty one compare the
// same.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes are written as given and the file closes when it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// The armed countdown kept in a file of its own, in the time zone of Berlin so that a record
// written in summer is read in winter as the same moment.
class tst_CountdownRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh temporary folder for each test; the record's path lies two folders down that do not
    // exist yet, so writing must create them.
    void init();
    void roundTrip_data();
    void roundTrip();
    void noRecord_data();
    void noRecord();
    void whereItLives();
    void followsTheCountdown();
    void keepsWhatElseTheCountdownKeeps_data();
    void keepsWhatElseTheCountdownKeeps();
    void extrasFollowTheirChanges();
    void aDeliberateEndClearsIt_data();
    void aDeliberateEndClearsIt();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void tst_CountdownRecord::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // Where every record in these tests is read and written, unless the test writes the file by
    // hand.
    m_path = m_folder->filePath(QStringLiteral("state/vesperon/countdown"));
}

void tst_CountdownRecord::roundTrip_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QDateTime>("deadline");
    QTest::addColumn<QByteArray>("written");
    // A deadline in local time, written with the zone's winter offset +01:00.
    QTest::newRow("shut down in winter") << int(Countdown::Action::ShutDown)
                                         << QDateTime(QDate(2026, 12, 24), QTime(23, 30))
                                         << QByteArray("Vesperon countdown 1\naction=shutdown\n"
                                                       "deadline=2026-12-24T23:30:00+01:00\n");
    // The same zone in summer is written with +02:00.
    QTest::newRow("restart in summer") << int(Countdown::Action::Restart)
                                       << QDateTime(QDate(2027, 7, 1), QTime(6, 0, 5))
                                       << QByteArray("Vesperon countdown 1\naction=restart\n"
                                                     "deadline=2027-07-01T06:00:05+02:00\n");
    // 02:30 exists twice on that night: the second one is kept as the second one.
    QTest::newRow("in UTC") << int(Countdown::Action::ShutDown)
                            << QDateTime(QDate(2026, 12, 24), QTime(22, 30), Qt::UTC).toLocalTime()
                            << QByteArray("Vesperon countdown 1\naction=shutdown\n"
                                          "deadline=2026-12-24T23:30:00+01:00\n");
    QTest::newRow("the second 02:30 of the autumn night")
        << int(Countdown::Action::ShutDown) << QDateTime(QDate(2027, 10, 31), QTime(1, 30), Qt::UTC).toLocalTime()
        << QByteArray("Vesperon countdown 1\naction=shutdown\ndeadline=2027-10-31T02:30:00+01:00\n");
}

void tst_CountdownRecord::roundTrip()
{
    QFETCH(int, action);
    QFETCH(QDateTime, deadline);
    CountdownRecord record(m_path);
    // write returns whether the record went to disk; here it must also create the missing folders.
    QVERIFY(record.write({Countdown::Action(action), deadline}));
    QTEST(contents(m_path), "written");
    const std::optional<CountdownRecord::Entry> read = record.read();
    QVERIFY(read);
    QCOMPARE(int(read->action), action);
    // Compared as milliseconds since the epoch, so on the autumn night the later 02:30 is not
    // taken for the earlier one.
    QCOMPARE(read->deadline.toMSecsSinceEpoch(), deadline.toMSecsSinceEpoch());
    // Whatever offset the file names, the deadline comes back in local time.
    QCOMPARE(read->deadline.timeSpec(), Qt::LocalTime);
    record.clear();
    QVERIFY(!QFile::exists(m_path));
    // After clear the file is gone and read finds no record.
    QVERIFY(!record.read());
}

void tst_CountdownRecord::noRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row is a file read must reject: empty, another first line, an unknown action, a
    // deadline without offset or without a date, a missing deadline line, lines out of order, and
    // raw bytes.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another first line") << QByteArray("Vesperon countdown 2\naction=shutdown\n"
                                                      "deadline=2026-12-24T23:30:00+01:00\n");
    QTest::newRow("unknown action") << QByteArray("Vesperon countdown 1\naction=logoff\n"
                                                  "deadline=2026-12-24T23:30:00+01:00\n");
    QTest::newRow("no offset") << QByteArray("Vesperon countdown 1\naction=shutdown\ndeadline=2026-12-24T23:30:00\n");
    QTest::newRow("no date") << QByteArray("Vesperon countdown 1\naction=shutdown\ndeadline=tomorrow\n");
    QTest::newRow("cut short") << QByteArray("Vesperon countdown 1\naction=shutdown\n");
    QTest::newRow("lines swapped") << QByteArray("Vesperon countdown 1\ndeadline=2026-12-24T23:30:00+01:00\n"
                                                 "action=shutdown\n");
    // The length is given because the bytes begin with a NUL, which would end a C string at once.
    QTest::newRow("binary") << QByteArray("\0\xff\xfe\n\n\n", 6);
}

void tst_CountdownRecord::noRecord()
{
    QFETCH(QByteArray, bytes);
    CountdownRecord record(m_path);
    // writeFile does not create folders, so the record's folder is made first.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    writeFile(m_path, bytes);
    QVERIFY(!record.read());
}

void tst_CountdownRecord::whereItLives()
{
    // An absolute XDG_STATE_HOME is used as given, with the dry-run record beside the real one
    // under its own name.
    qputenv("XDG_STATE_HOME", m_folder->path().toUtf8());
    QCOMPARE(CountdownRecord::defaultPath(false), m_folder->path() + QStringLiteral("/vesperon/countdown"));
    QCOMPARE(CountdownRecord::defaultPath(true), m_folder->path() + QStringLiteral("/vesperon/countdown-dry-run"));
    qputenv("XDG_STATE_HOME", "relative/is/ignored");
    // A relative value is passed over, as the XDG base directory rules ask, and the home folder's
    // .local/state is used.
    QCOMPARE(CountdownRecord::defaultPath(false),
             QDir::homePath() + QStringLiteral("/.local/state/vesperon/countdown"));
    // Unset so later tests see the variable as they found it.
    qunsetenv("XDG_STATE_HOME");
}

// Through the countdown's surface: armed writes, a moved deadline writes again, disarmed removes.
void tst_CountdownRecord::followsTheCountdown()
{
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    CountdownRecord record(m_path);
    record.follow(surface);
    const QDateTime deadline(QDate(2026, 12, 24), QTime(23, 30));
    // An empty string from arm means it was accepted; the record is written at once, before any
    // read.
    QCOMPARE(surface.arm(Countdown::Action::Restart, deadline), QString());
    QCOMPARE(record.read()->deadline, deadline);
    QCOMPARE(record.read()->action, Countdown::Action::Restart);
    // A postpone of 600 s rewrites the record with the moved deadline.
    QCOMPARE(surface.postpone(600), QString());
    QCOMPARE(record.read()->deadline, deadline.addSecs(600));
    surface.disarm();
    QVERIFY(!QFile::exists(m_path));
}

void tst_CountdownRecord::keepsWhatElseTheCountdownKeeps_data()
{
    using Kind = StartOptions::Condition::Kind;
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("kind");
    // Each row gives the lines after the common head, what read should make of them, and whether
    // writing the result back gives the same bytes.
    QTest::addColumn<QString>("what"); // the process id, program name or idle seconds
    QTest::addColumn<bool>("met");
    QTest::addColumn<QString>("daily");
    QTest::addColumn<QDate>("skipped");
    QTest::addColumn<bool>("writtenAsRead");
    QTest::newRow("none") << QByteArray() << int(Kind::None) << "" << false << "" << QDate() << true;
    QTest::newRow("process") << QByteArray("condition=process 4242\n") << int(Kind::ProcessEnds) << "4242" << false
                             << "" << QDate() << true;
    QTest::newRow("program met") << QByteArray("condition=program ffmpeg x\ncondition-met=yes\n")
                                 << int(Kind::ProgramEnds) << "ffmpeg x" << true << "" << QDate() << true;
    QTest::newRow("idle, daily skipped") << QByteArray("condition=idle 1800\ndaily=restart 07:05\n"
                                                       "daily-skipped=2026-12-25\n")
                                         << int(Kind::Idle) << "1800" << false << "restart 07:05" << QDate(2026, 12, 25)
                                         << true;
    QTest::newRow("daily") << QByteArray("daily=shutdown 23:30\n") << int(Kind::None) << "" << false << "shutdown 23:30"
                           << QDate() << true;
    // A newer Vesperon's lines and lines not understood are passed over; the countdown stands.
    QTest::newRow("unknown lines") << QByteArray("colour=red\ncondition=moon full\ncondition-met=yes\n"
                                                 "daily=halt 23:30\ndaily=shutdown 25:00\n")
                                   << int(Kind::None) << "" << false << "" << QDate() << false;
    // A process id of -1 is not taken, so the record reads with no condition.
    QTest::newRow("no process id") << QByteArray("condition=process -1\n") << int(Kind::None) << "" << false << ""
                                   << QDate() << false;
}

void tst_CountdownRecord::keepsWhatElseTheCountdownKeeps()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, kind);
    QFETCH(QString, what);
    QFETCH(bool, met);
    QFETCH(QString, daily);
    QFETCH(QDate, skipped);
    QFETCH(bool, writtenAsRead);
    // A valid record's first three lines, shared by every row.
    const QByteArray head("Vesperon countdown 1\naction=shutdown\ndeadline=2026-12-24T23:30:00+01:00\n");
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    writeFile(m_path, head + lines);
    CountdownRecord record(m_path);
    const std::optional<CountdownRecord::Entry> read = record.read();
    QVERIFY(read);
    QCOMPARE(read->deadline, QDateTime(QDate(2026, 12, 24), QTime(23, 30)));
    QCOMPARE(int(read->condition.kind), kind);
    // Picks the field that belongs to the condition's kind and turns it into the text the row
    // gives.
    const QString found = read->condition.kind == StartOptions::Condition::Kind::ProgramEnds
        ? read->condition.programName
        : read->condition.kind == StartOptions::Condition::Kind::ProcessEnds ? QString::number(read->condition.pid)
        : read->condition.kind == StartOptions::Condition::Kind::Idle ? QString::number(read->condition.idleSeconds)
                                                                      : QString();
    QCOMPARE(found, what);
    QCOMPARE(read->conditionMet, met);
    // The daily schedule as action name, a space and the time in HH:mm, or empty when no daily
    // time was read.
    QCOMPARE(read->dailyTime.isValid() ? DeadlineText::actionName(read->dailyAction) + u' '
                     + read->dailyTime.toString(QStringLiteral("HH:mm"))
                                       : QString(),
             daily);
    QCOMPARE(read->dailySkippedThrough, skipped);
    // Writes back what was read, so the file then shows which lines read keeps.
    QVERIFY(record.write(*read));
    if (writtenAsRead)
        QCOMPARE(contents(m_path), head + lines);
    else
        QCOMPARE(contents(m_path), head);
}

// What the countdown waits for and the daily schedule are written with it, again when they change.
void tst_CountdownRecord::extrasFollowTheirChanges()
{
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    CountdownRecord record(m_path);
    StartOptions::Condition condition;
    // The callback fills in the current condition on each entry before it is written.
    record.follow(surface, [&condition](CountdownRecord::Entry &entry) { entry.condition = condition; });
    // Not armed yet, so an update writes nothing.
    record.update();
    QVERIFY(!QFile::exists(m_path));
    QCOMPARE(surface.arm(Countdown::Action::ShutDown, QDateTime(QDate(2026, 12, 24), QTime(23, 30))), QString());
    // With the condition at its default, no condition line is written.
    QVERIFY(!contents(m_path).contains("condition="));
    condition = {StartOptions::Condition::Kind::ProgramEnds, 0, QStringLiteral("ffmpeg"), 0};
    record.update();
    // The condition line follows the head; with only the program name, the line ends after it.
    QVERIFY(contents(m_path).endsWith("condition=program ffmpeg\n"));
    surface.disarm();
    record.update();
    // Once disarmed, an update leaves no record behind.
    QVERIFY(!QFile::exists(m_path));
}

// The window ends its countdown when it closes: "&Exit", or closing with Yes to the question.
void tst_CountdownRecord::aDeliberateEndClearsIt_data()
{
    QTest::addColumn<bool>("byExit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    // The answer column is what the fixture answers to any question box; the Exit row gives Ok.
    QTest::newRow("Exit") << true << int(QMessageBox::Ok) << false;
    QTest::newRow("closed, Yes") << false << int(QMessageBox::Yes) << false;
    // Answering No keeps the window open and armed, so the record stays.
    QTest::newRow("closed, No: still armed") << false << int(QMessageBox::No) << true;
}

void tst_CountdownRecord::aDeliberateEndClearsIt()
{
    QFETCH(bool, byExit);
    QFETCH(int, answer);
    QFETCH(bool, kept);
    // The clock starts at 12:00 and the countdown is armed for 13:00 the same day.
    Fixture f(QTime(12, 0));
    CountdownRecord record(m_path);
    record.follow(f.window->surface());
    QCOMPARE(f.window->surface().arm(Countdown::Action::ShutDown, QDateTime(Today, QTime(13, 0))), QString());
    QVERIFY(record.read());
    // The fixture answers the window's question with this button.
    f.answer = QMessageBox::StandardButton(answer);
    if (byExit)
        f.window->findChild<QAction *>(QStringLiteral("menExit"))->trigger();
    else
        f.window->close();
    // The record is gone after a deliberate end and still there when the countdown is kept.
    QCOMPARE(bool(record.read()), kept);
}

QTEST_MAIN(tst_CountdownRecord)
#include "tst_countdownrecord.moc"
