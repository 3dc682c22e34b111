// SPDX-License-Identifier: GPL-3.0-or-later
#include <commandline.h>
#include <deadlinetext.h>
#include <startoptions.h>

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using Request = StartOptions::Request;
using Action = StartOptions::Action;
using Kind = StartOptions::Condition::Kind;
using DailyChange = StartOptions::DailyChange;

class tst_StartOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spans_data();
    void spans();
    void deadlines_data();
    void deadlines();
    void requests_data();
    void requests();
    void conditionsAndSchedules_data();
    void conditionsAndSchedules();
    void errors_data();
    void errors();
    void legacySwitchesStayWhereTheyWere_data();
    void legacySwitchesStayWhereTheyWere();
    void noOptionValueIsALegacySwitch_data();
    void noOptionValueIsALegacySwitch();
    void mistypedOptionsAreRefused_data();
    void mistypedOptionsAreRefused();
    void qtOptionsArePassedOver_data();
    void qtOptionsArePassedOver();
    void usageListsEveryOption();

private:
    const QDateTime m_now{QDate(2026, 12, 11), QTime(14, 20, 30)};
};

void tst_StartOptions::spans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds"); // -1: no value

    QTest::newRow("seconds") << "90s" << qint64(90);
    QTest::newRow("minutes") << "45m" << qint64(2700);
    QTest::newRow("hours") << "2h" << qint64(7200);
    QTest::newRow("hours and minutes") << "1h30m" << qint64(5400);
    QTest::newRow("all three") << "1h30m15s" << qint64(5415);
    QTest::newRow("any order") << "30m1h" << qint64(5400);
    QTest::newRow("bare number is minutes") << "45" << qint64(2700);
    QTest::newRow("plus and minutes, as shutdown takes it") << "+45" << qint64(2700);
    QTest::newRow("zero") << "0s" << qint64(0);
    QTest::newRow("366 days") << "8784h" << qint64(8784 * 3600);
    QTest::newRow("beyond 366 days") << "8785h" << qint64(-1);
    QTest::newRow("huge") << "999999999h" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("unit twice") << "1m2m" << qint64(-1);
    QTest::newRow("negative") << "-10m" << qint64(-1);
    QTest::newRow("unknown unit") << "3d" << qint64(-1);
    QTest::newRow("unit alone") << "m" << qint64(-1);
    QTest::newRow("fraction") << "1.5h" << qint64(-1);
    QTest::newRow("trailing text") << "10mx" << qint64(-1);
}

void tst_StartOptions::spans()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    const std::optional<qint64> span = DeadlineText::parseSpan(text);
    QCOMPARE(span.value_or(-1), seconds);
}

void tst_StartOptions::deadlines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: not readable

    const QDate today = m_now.date();
    QTest::newRow("later today") << "23:30" << QDateTime(today, QTime(23, 30));
    QTest::newRow("earlier: tomorrow") << "08:00" << QDateTime(today.addDays(1), QTime(8, 0));
    QTest::newRow("this very second: tomorrow") << "14:20:30" << QDateTime(today.addDays(1), QTime(14, 20, 30));
    QTest::newRow("with seconds") << "14:20:31" << QDateTime(today, QTime(14, 20, 31));
    QTest::newRow("one-digit hour") << "9:05" << QDateTime(today.addDays(1), QTime(9, 5));
    QTest::newRow("date and time") << "2026-12-24T18:00" << QDateTime(QDate(2026, 12, 24), QTime(18, 0));
    QTest::newRow("blank for T") << "2026-12-24 18:00:05" << QDateTime(QDate(2026, 12, 24), QTime(18, 0, 5));
    QTest::newRow("past date stays as given") << "2026-12-10T18:00" << QDateTime(QDate(2026, 12, 10), QTime(18, 0));
    QTest::newRow("24:00") << "24:00" << QDateTime();
    QTest::newRow("no such day") << "2026-02-30T10:00" << QDateTime();
    QTest::newRow("date alone") << "2026-12-24" << QDateTime();
    QTest::newRow("words") << "tonight" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void tst_StartOptions::deadlines()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(DeadlineText::parseDeadline(text, m_now), expected);
}

void tst_StartOptions::requests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("request");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QDateTime>("deadline");
    QTest::addColumn<qint64>("postpone");
    QTest::addColumn<bool>("dryRun");

    const QDate today = m_now.date();
    QTest::newRow("nothing") << QStringList{} << Request::Open << Action::ShutDown << QDateTime() << qint64(0) << false;
    QTest::newRow("dry run alone") << QStringList{"--dry-run"} << Request::Open << Action::ShutDown << QDateTime()
                                   << qint64(0) << true;
    QTest::newRow("shutdown at") << QStringList{"--shutdown-at", "23:30"} << Request::Arm << Action::ShutDown
                                 << QDateTime(today, QTime(23, 30)) << qint64(0) << false;
    QTest::newRow("restart at, with =") << QStringList{"--restart-at=2026-12-24T18:00", "--dry-run"} << Request::Arm
                                        << Action::Restart << QDateTime(QDate(2026, 12, 24), QTime(18, 0)) << qint64(0)
                                        << true;
    QTest::newRow("shutdown in") << QStringList{"--shutdown-in", "45m"} << Request::Arm << Action::ShutDown
                                 << m_now.addSecs(2700) << qint64(0) << false;
    QTest::newRow("restart in") << QStringList{"--restart-in", "90s"} << Request::Arm << Action::Restart
                                << m_now.addSecs(90) << qint64(0) << false;
    QTest::newRow("postpone") << QStringList{"--postpone", "10m"} << Request::Postpone << Action::ShutDown
                              << QDateTime() << qint64(600) << false;
    QTest::newRow("cancel") << QStringList{"--cancel"} << Request::Cancel << Action::ShutDown << QDateTime()
                            << qint64(0) << false;
    QTest::newRow("status") << QStringList{"--status"} << Request::Status << Action::ShutDown << QDateTime()
                            << qint64(0) << false;
    QTest::newRow("help") << QStringList{"--help"} << Request::Help << Action::ShutDown << QDateTime() << qint64(0)
                          << false;
    QTest::newRow("-h") << QStringList{"-h"} << Request::Help << Action::ShutDown << QDateTime() << qint64(0) << false;
    QTest::newRow("version") << QStringList{"--version"} << Request::Version << Action::ShutDown << QDateTime()
                             << qint64(0) << false;
}

void tst_StartOptions::requests()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(Action, action);
    QFETCH(QDateTime, deadline);
    QFETCH(qint64, postpone);
    QFETCH(bool, dryRun);

    const StartOptions options = StartOptions::read(QStringList{"Vesperon"} + arguments, m_now);
    QCOMPARE(options.errorText(), QString());
    QCOMPARE(options.request(), request);
    QCOMPARE(options.action(), action);
    QCOMPARE(options.deadline(), deadline);
    QCOMPARE(options.postponeSeconds(), postpone);
    QCOMPARE(options.isDryRun(), dryRun);
    QCOMPARE(options.legacyText(), QString());
    // The program's own name is not one of its options.
    QCOMPARE(StartOptions::read(QStringList{"--dry-run"} + arguments, m_now).isDryRun(), dryRun);
}

void tst_StartOptions::conditionsAndSchedules_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("request");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QDateTime>("deadline");
    QTest::addColumn<bool>("proposed");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("process"); // the pid or the program name
    QTest::addColumn<qint64>("idleSeconds");
    QTest::addColumn<DailyChange>("dailyChange");
    QTest::addColumn<QTime>("dailyTime");
    QTest::addColumn<bool>("skipsNext");

    const QDate today = m_now.date();
    const QDateTime inAnHour = m_now.addSecs(3600);
    QTest::newRow("a process alone: a shut down, at the latest in an hour")
        << QStringList{"--when-ends", "4711"} << Request::Arm << Action::ShutDown << inAnHour << true
        << Kind::ProcessEnds << "4711" << qint64(0) << DailyChange::None << QTime() << false;
    QTest::newRow("a program, at the latest at a restart's deadline")
        << QStringList{"--when-ends", "ffmpeg", "--restart-at", "02:00"} << Request::Arm << Action::Restart
        << QDateTime(today.addDays(1), QTime(2, 0)) << false << Kind::ProgramEnds << "ffmpeg" << qint64(0)
        << DailyChange::None << QTime() << false;
    QTest::newRow("a program with =, and a span")
        << QStringList{"--shutdown-in", "2h", "--when-ends=rsync"} << Request::Arm << Action::ShutDown
        << m_now.addSecs(7200) << false << Kind::ProgramEnds << "rsync" << qint64(0) << DailyChange::None << QTime()
        << false;
    QTest::newRow("a program name with a blank and dashes")
        << QStringList{"--when-ends", "Web Content", "--dry-run"} << Request::Arm << Action::ShutDown << inAnHour
        << true << Kind::ProgramEnds << "Web Content" << qint64(0) << DailyChange::None << QTime() << false;
    QTest::newRow("a program whose name holds a switch")
        << QStringList{"--when-ends", "x-3y"} << Request::Arm << Action::ShutDown << inAnHour << true
        << Kind::ProgramEnds << "x-3y" << qint64(0) << DailyChange::None << QTime() << false;
    QTest::newRow("idle alone") << QStringList{"--when-idle", "30m"} << Request::Arm << Action::ShutDown << inAnHour
                                << true << Kind::Idle << "" << qint64(1800) << DailyChange::None << QTime() << false;
    QTest::newRow("idle, at the latest at a restart")
        << QStringList{"--restart-in", "3h", "--when-idle", "1h30m"} << Request::Arm << Action::Restart
        << m_now.addSecs(3 * 3600) << false << Kind::Idle << "" << qint64(5400) << DailyChange::None << QTime()
        << false;
    QTest::newRow("daily shut down, later today")
        << QStringList{"--daily-shutdown", "23:30"} << Request::Arm << Action::ShutDown
        << QDateTime(today, QTime(23, 30)) << false << Kind::None << "" << qint64(0) << DailyChange::Set
        << QTime(23, 30) << false;
    QTest::newRow("daily restart, passed today: tomorrow")
        << QStringList{"--daily-restart=7:05"} << Request::Arm << Action::Restart
        << QDateTime(today.addDays(1), QTime(7, 5)) << false << Kind::None << "" << qint64(0) << DailyChange::Set
        << QTime(7, 5) << false;
    QTest::newRow("daily, beginning with the one after the next")
        << QStringList{"--skip-next", "--daily-shutdown", "23:30", "--dry-run"} << Request::Arm << Action::ShutDown
        << QDateTime(today.addDays(1), QTime(23, 30)) << false << Kind::None << "" << qint64(0) << DailyChange::Set
        << QTime(23, 30) << true;
    QTest::newRow("skip the next") << QStringList{"--skip-next"} << Request::Cancel << Action::ShutDown << QDateTime()
                                   << false << Kind::None << "" << qint64(0) << DailyChange::SkipNext << QTime()
                                   << false;
    QTest::newRow("no daily") << QStringList{"--no-daily"} << Request::Cancel << Action::ShutDown << QDateTime()
                              << false << Kind::None << "" << qint64(0) << DailyChange::Cancel << QTime() << false;
}

void tst_StartOptions::conditionsAndSchedules()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(Action, action);
    QFETCH(QDateTime, deadline);
    QFETCH(bool, proposed);
    QFETCH(Kind, kind);
    QFETCH(QString, process);
    QFETCH(qint64, idleSeconds);
    QFETCH(DailyChange, dailyChange);
    QFETCH(QTime, dailyTime);
    QFETCH(bool, skipsNext);

    const StartOptions options = StartOptions::read(QStringList{"Vesperon"} + arguments, m_now);
    QCOMPARE(options.errorText(), QString());
    QCOMPARE(options.request(), request);
    QCOMPARE(options.action(), action);
    QCOMPARE(options.deadline(), deadline);
    QCOMPARE(options.isDeadlineProposed(), proposed);
    const StartOptions::Condition condition = options.condition();
    QCOMPARE(condition.kind, kind);
    QCOMPARE(kind == Kind::ProcessEnds ? QString::number(condition.pid) : condition.programName, process);
    QCOMPARE(condition.idleSeconds, idleSeconds);
    QCOMPARE(options.dailyChange(), dailyChange);
    QCOMPARE(options.dailyTime(), dailyTime);
    QCOMPARE(options.skipsNext(), skipsNext);
    QCOMPARE(options.isDryRun(), arguments.contains(u"--dry-run"));
    QCOMPARE(options.legacyText(), QString());
}

void tst_StartOptions::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unreadable time") << QStringList{"--shutdown-at", "25:00"}
                                     << "Cannot read the time \"25:00\" (try 23:30 or 2026-12-24T18:00).";
    QTest::newRow("past deadline") << QStringList{"--restart-at", "2026-12-11T14:20"}
                                   << "The deadline 2026-12-11 14:20:00 has passed.";
    QTest::newRow("unreadable span") << QStringList{"--shutdown-in", "soon"}
                                     << "Cannot read the span \"soon\" (try 45m, 90s or 1h30m; at most 366 days).";
    QTest::newRow("postpone by nothing") << QStringList{"--postpone", "0m"}
                                         << "Cannot read the span \"0m\" (try 10m, 90s or 1h30m; at most 366 days).";
    QTest::newRow("missing value") << QStringList{"--shutdown-at"} << "Missing value after '--shutdown-at'.";
    QTest::newRow("unknown option") << QStringList{"--shutdown-now"}
                                    << "unknown option --shutdown-now; did you mean --shutdown-at or --shutdown-in?";
    QTest::newRow("unknown, with a value")
        << QStringList{"--frobnicate=-1"} << "unknown option --frobnicate=-1; see --help";
    QTest::newRow("no end of options") << QStringList{"--", "-3"} << "unknown option --; see --help";
    QTest::newRow("a prefix") << QStringList{"--shut", "23:30"}
                              << "unknown option --shut; did you mean --shutdown-at or --shutdown-in?";
    QTest::newRow("letter case") << QStringList{"-V"} << "unknown option -V; did you mean -v?";
    QTest::newRow("Qt's option misspelt")
        << QStringList{"-platfrom", "offscreen"} << "unknown option -platfrom; did you mean -platform?";
    QTest::newRow("Qt's option with an unknown =")
        << QStringList{"-platform=offscreen"} << "unknown option -platform=offscreen; did you mean -platform?";
    QTest::newRow("an option where Qt's value should be")
        << QStringList{"-style", "--shutdown-at", "2026-12-24T18:00"} << "missing value after -style";
    QTest::newRow("a mistyped option where Qt's value should be")
        << QStringList{"--platform", "\u2014restart-at", "2026-12-14T10:00"} << "missing value after --platform";
    QTest::newRow("two requests") << QStringList{"--cancel", "--status"} << "Give only one of --cancel, --status.";

    const QString noProcess = QStringLiteral("Cannot read the process \"%1\" (give a process id, such as 4711, or "
                                             "a program name without its folder, such as ffmpeg).");
    for (const char *process :
         {"0", "00", "-3", "-1", "99999999999", "/usr/bin/ffmpeg", "", " ffmpeg", "\u2013x", "a\tb"})
        QTest::addRow("process \"%s\"", process)
            << QStringList{"--when-ends", QString::fromUtf8(process)} << noProcess.arg(QString::fromUtf8(process));
    QTest::newRow("idle of nothing") << QStringList{"--when-idle", "0m"}
                                     << "Cannot read the span \"0m\" (try 30m, 90s or 1h30m; at most 366 days).";
    QTest::newRow("unreadable idle") << QStringList{"--when-idle", "-4"}
                                     << "Cannot read the span \"-4\" (try 30m, 90s or 1h30m; at most 366 days).";
    for (const char *time : {"25:00", "23:60", "2026-12-24T18:00", "23:30:15", "-2", ""})
        QTest::addRow("daily at \"%s\"", time)
            << QStringList{"--daily-restart", QString::fromLatin1(time)}
            << QStringLiteral("Cannot read the time \"%1\" (try 23:30 or 7:05).").arg(QLatin1String(time));
    QTest::newRow("two conditions") << QStringList{"--when-ends", "ffmpeg", "--when-idle", "30m"}
                                    << "Give only one of --when-ends, --when-idle.";
    for (const char *other : {"--postpone", "--daily-shutdown"})
        QTest::addRow("a condition with %s", other)
            << QStringList{"--when-ends", "ffmpeg", QString::fromLatin1(other), "23:30"}
            << "--when-ends goes with --shutdown-at, --shutdown-in, --restart-at or --restart-in, or alone.";
    QTest::newRow("a condition with --cancel")
        << QStringList{"--cancel", "--when-idle", "1h"}
        << "--when-idle goes with --shutdown-at, --shutdown-in, --restart-at or --restart-in, or alone.";
    for (const QStringList &others : {QStringList{"--shutdown-in", "1h"}, QStringList{"--when-idle", "1h"},
                                      QStringList{"--no-daily"}, QStringList{"--status"}})
        QTest::addRow("--skip-next with %s", qPrintable(others.constFirst())) << QStringList{"--skip-next"}
                + others << "--skip-next goes with --daily-shutdown or --daily-restart, or alone.";
    QTest::newRow("two schedules") << QStringList{"--daily-shutdown", "23:30", "--daily-restart", "23:30"}
                                   << "Give only one of --daily-shutdown, --daily-restart.";
    QTest::newRow("a schedule and its end")
        << QStringList{"--no-daily", "--daily-shutdown", "23:30"} << "Give only one of --daily-shutdown, --no-daily.";
    QTest::newRow("a schedule and a deadline") << QStringList{"--daily-shutdown", "23:30", "--shutdown-in", "1h"}
                                               << "Give only one of --shutdown-in, --daily-shutdown.";
    QTest::newRow("daily, a prefix") << QStringList{"--daily", "23:30"}
                                     << "unknown option --daily; did you mean --daily-restart?";
    QTest::newRow("when, a prefix") << QStringList{"--when", "ffmpeg"}
                                    << "unknown option --when; did you mean --when-ends or --when-idle?";
    QTest::newRow("a missing process") << QStringList{"--when-ends"} << "Missing value after '--when-ends'.";
}

void tst_StartOptions::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QCOMPARE(StartOptions::read(QStringList{"Vesperon"} + arguments, m_now).errorText(), error);
}

void tst_StartOptions::legacySwitchesStayWhereTheyWere_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("legacyText");

    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("switches as they come") << QStringList{"-3", "x y", "-1"} << "-3 x y -1";
    QTest::newRow("dry run taken out") << QStringList{"-3", "--dry-run", "-1"} << "-3 -1";
    QTest::newRow("/NOMSG stays") << QStringList{"/NOMSG", "-2"} << "/NOMSG -2";
    QTest::newRow("beside an option and its value")
        << QStringList{"-4", "--shutdown-at", "2026-12-14T10:00", "-12"} << "-4 -12";
    QTest::newRow("beside a condition and its value") << QStringList{"-4", "--when-ends", "x-1y", "-12"} << "-4 -12";
    QTest::newRow("beside a daily schedule and its value")
        << QStringList{"-2", "--daily-restart=1:11", "--skip-next", "x-3y"} << "-2 x-3y";
    QTest::newRow("two dashes and a digit are not ours") << QStringList{"--1"} << "--1";
    QTest::newRow("-12") << QStringList{"-12"} << "-12";
    QTest::newRow("x-1y") << QStringList{"x-1y"} << "x-1y";
    QTest::newRow("a lone dash") << QStringList{"-", "-2"} << "- -2";
    QTest::newRow("a blank before a switch") << QStringList{" -3", "-1 "} << " -3 -1 ";
    QTest::newRow("a dash-like character and a digit are text")
        << QStringList{"\u20141", "\u22123"} << "\u20141 \u22123";
    QTest::newRow("Qt's options around the switches")
        << QStringList{"-reverse", "-3", "-platform", "offscreen", "-1", "--style=Fusion"} << "-3 -1";
}

void tst_StartOptions::legacySwitchesStayWhereTheyWere()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, legacyText);
    // The program's own name is never looked at, even when its folder holds a switch.
    QCOMPARE(StartOptions::read(QStringList{"/opt/-1/Vesperon"} + arguments, m_now).legacyText(), legacyText);
}

void tst_StartOptions::noOptionValueIsALegacySwitch_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Every day of a year, as a date-time and as a date given in the "=" form, for each option
    // that takes a deadline; spans and time of day for the others.
    for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1)) {
        const QString date = day.toString(Qt::ISODate);
        for (const char *option : {"--shutdown-at", "--restart-at"}) {
            QTest::addRow("%s %s", option, qPrintable(date))
                << QStringList{QString::fromLatin1(option), date + QStringLiteral("T23:59")};
            QTest::addRow("%s=%s", option, qPrintable(date))
                << QStringList{QString::fromLatin1(option) + u'=' + date + QStringLiteral("T00:01:02")};
        }
    }
    for (const char *option : {"--shutdown-in", "--restart-in", "--postpone"}) {
        for (const char *span : {"1m", "12m", "-1", "-12", "1h1m1s", "4h", "-4"})
            QTest::addRow("%s %s", option, span) << QStringList{QString::fromLatin1(option), QString::fromLatin1(span)};
    }
    for (const char *time : {"1:11", "12:34", "-1", "-2", "-3", "-4"}) {
        QTest::addRow("--shutdown-at %s", time)
            << QStringList{QStringLiteral("--shutdown-at"), QString::fromLatin1(time)};
    }
    QTest::newRow("cancel, status, dry run") << QStringList{"--cancel", "--dry-run"};

    // The conditions' and the daily schedule's values: processes, spans and times of day, with and
    // without "=", beside the arming options, and the options without a value.
    for (const char *process : {"-1", "-2", "-3", "-4", "-12", "1", "4", "4711", "ffmpeg", "x-3y", "-1 -3", "/NOMSG"}) {
        const QString value = QString::fromLatin1(process);
        QTest::addRow("--when-ends %s", process) << QStringList{QStringLiteral("--when-ends"), value};
        QTest::addRow("--when-ends=%s", process) << QStringList{QStringLiteral("--when-ends=") + value};
        QTest::addRow("--shutdown-in 1h --when-ends %s", process)
            << QStringList{QStringLiteral("--shutdown-in"), QStringLiteral("1h"), QStringLiteral("--when-ends"), value};
    }
    for (const char *span : {"1m", "12m", "-1", "-2", "-3", "-4", "-12", "1h1m1s", "4h"}) {
        const QString value = QString::fromLatin1(span);
        QTest::addRow("--when-idle %s", span) << QStringList{QStringLiteral("--when-idle"), value};
        QTest::addRow("--restart-at 23:59 --when-idle=%s", span) << QStringList{
            QStringLiteral("--restart-at"), QStringLiteral("23:59"), QStringLiteral("--when-idle=") + value};
    }
    for (int hour = 0; hour < 24; ++hour) {
        for (const int minute : {0, 1, 12, 34, 59}) {
            for (const char *option : {"--daily-shutdown", "--daily-restart"}) {
                const QString time = QTime(hour, minute).toString(hour % 2 ? "H:mm" : "HH:mm");
                QTest::addRow("%s %s", option, qPrintable(time)) << QStringList{QString::fromLatin1(option), time};
                QTest::addRow("%s=%s --skip-next", option, qPrintable(time))
                    << QStringList{QString::fromLatin1(option) + u'=' + time, QStringLiteral("--skip-next")};
            }
        }
    }
    for (const char *value : {"-1", "-2", "-3", "-4", "-12", "1:11"}) {
        for (const char *option : {"--daily-shutdown", "--daily-restart"})
            QTest::addRow("%s %s", option, value)
                << QStringList{QString::fromLatin1(option), QString::fromLatin1(value)};
    }
    QTest::newRow("skip next, no daily, dry run") << QStringList{"--skip-next", "--dry-run"};
    QTest::newRow("no daily") << QStringList{"--no-daily"};
}

void tst_StartOptions::noOptionValueIsALegacySwitch()
{
    QFETCH(QStringList, arguments);
    const StartOptions options = StartOptions::read(QStringList{"Vesperon"} + arguments, m_now);
    const CommandLine::Switches switches = CommandLine::parse(options.legacyText());
    QVERIFY(!switches.logOff);
    QVERIFY(!switches.forceLogOff);
    QVERIFY(!switches.shutDown);
    QVERIFY(!switches.forceShutDown);
    QCOMPARE(options.legacyText(), QString());
}

void tst_StartOptions::mistypedOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // Every option of the program with one dash, with dash-like characters (hyphen, non-breaking
    // hyphen, figure dash, en dash, em dash, minus sign, and doubled or mixed), misspelt and in
    // the wrong letter case, each with values in which "-1".."-4" stand, given as the next
    // argument, after "=", and between switches.
    const QStringList values{"2026-12-24T18:00", "-1", "-2", "-3", "-4", "-12", "x-3y", "23:30", "4711"};
    struct Own
    {
        const char *name;
        const char *misspelt;
    };
    for (const Own own :
         {Own{"shutdown-at", "shtudown-at"}, Own{"restart-at", "retsart-at"}, Own{"shutdown-in", "shutdwon-in"},
          Own{"restart-in", "restrat-in"}, Own{"postpone", "potspone"}, Own{"cancel", "cacnel"},
          Own{"status", "sttaus"}, Own{"dry-run", "dryrun"}, Own{"help", "hepl"}, Own{"version", "vesrion"},
          Own{"help-all", "help_all"}, Own{"when-ends", "wehn-ends"}, Own{"when-idle", "when-idel"},
          Own{"daily-shutdown", "daily-shutdwon"}, Own{"daily-restart", "dialy-restart"}, Own{"skip-next", "skip-nxet"},
          Own{"no-daily", "no-dialy"}}) {
        const QString name = QString::fromLatin1(own.name);
        const QString suggestion = QStringLiteral("; did you mean --%1?").arg(name);
        QStringList forms{u'-' + name, QStringLiteral("--") + QString::fromLatin1(own.misspelt),
                          QStringLiteral("--") + name.at(0).toUpper() + name.mid(1), QStringLiteral("---") + name};
        for (const char16_t dash : {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2212'})
            forms << QChar(dash) + name << QString(2, QChar(dash)) + name << u'-' + QChar(dash) + name;
        for (const QString &form : forms) {
            for (const QString &value : values) {
                const QString error = QStringLiteral("unknown option ") + form + suggestion;
                QTest::addRow("%s %s", qPrintable(form), qPrintable(value)) << QStringList{form, value} << error;
                QTest::addRow("%s=%s", qPrintable(form), qPrintable(value))
                    << QStringList{form + u'=' + value}
                    << QStringLiteral("unknown option ") + form + u'=' + value + suggestion;
                QTest::addRow("-1 %s %s -2", qPrintable(form), qPrintable(value))
                    << QStringList{"-1", form, value, "-2"} << error;
            }
        }
    }
    for (const char *form : {"\u2014h", "\u2013v", "--h", "-H"}) {
        const QString text = QString::fromUtf8(form);
        QTest::addRow("%s", form) << QStringList{
            text, "-3"} << QStringLiteral("unknown option %1; did you mean -%2?").arg(text, text.right(1).toLower());
    }
    QTest::newRow("a letter outside the BMP")
        << QStringList{"-\U0001D400", "-4"} << QStringLiteral("unknown option -\U0001D400; see --help");
    QTest::newRow("blanks before the dash") << QStringList{" \t-shutdown-at", "2026-12-24T18:00"}
                                            << "unknown option  \t-shutdown-at; did you mean --shutdown-at?";
    QTest::newRow("behind the program's own options")
        << QStringList{"--dry-run", "--shutdown-in", "1h", "-restart-at", "2026-12-24T18:00"}
        << "unknown option -restart-at; did you mean --restart-at?";
}

void tst_StartOptions::mistypedOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const StartOptions options = StartOptions::read(QStringList{"Vesperon"} + arguments, m_now);
    QCOMPARE(options.errorText(), error);
    // A refused start asks for nothing, and the switches are looked for in nothing.
    QCOMPARE(options.request(), Request::Open);
    QCOMPARE(options.legacyText(), QString());
}

void tst_StartOptions::qtOptionsArePassedOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("legacyText");

    // What QGuiApplication and QApplication of Qt 6.4 take out of the arguments, with one dash or
    // two, when Qt has not done so (a start that makes no connection to a display).
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
                             "qwindowgeometry", "title", "qwindowtitle", "icon", "qwindowicon", "name", "visual",
                             "style", "stylesheet", "session", "qmljsdebugger"}) {
        for (const char *dashes : {"-", "--"}) {
            const QString option = QString::fromLatin1(dashes) + QString::fromLatin1(name);
            QTest::addRow("%s 640x480-1-1", qPrintable(option))
                << QStringList{"-2", option, "640x480-1-1", "x-4y"} << "-2 x-4y";
            QTest::addRow("%s -3", qPrintable(option)) << QStringList{option, "-3"} << "";
            QTest::addRow("%s at the end", qPrintable(option)) << QStringList{"-3", option} << "-3";
        }
    }
    for (const char *name : {"reverse", "widgetcount", "testability", "nograb", "dograb", "qdevel", "qdebug"}) {
        for (const char *dashes : {"-", "--"}) {
            const QString option = QString::fromLatin1(dashes) + QString::fromLatin1(name);
            QTest::addRow("%s", qPrintable(option)) << QStringList{option, "-3", "x-1y"} << "-3 x-1y";
        }
    }
    for (const char *option : {"-style=-1", "--style=Fusion-2", "-stylesheet=-3.qss", "--qmljsdebugger=port:1-4"})
        QTest::addRow("%s", option) << QStringList{"-4", QString::fromLatin1(option)} << "-4";
}

void tst_StartOptions::qtOptionsArePassedOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, legacyText);
    const StartOptions options = StartOptions::read(QStringList{"Vesperon", "--dry-run"} + arguments, m_now);
    QCOMPARE(options.errorText(), QString());
    QCOMPARE(options.request(), Request::Open);
    QVERIFY(options.isDryRun());
    QCOMPARE(options.legacyText(), legacyText);
    // The usage names each of them.
    const QString option = *std::find_if(arguments.cbegin(), arguments.cend(), [](const QString &argument) {
        return argument.at(1).isLetter() || argument.at(1) == u'-';
    });
    const QString name = option.mid(option.startsWith(u"--") ? 2 : 1).section(u'=', 0, 0);
    QVERIFY2(StartOptions::usage().contains(QRegularExpression(QStringLiteral("\\s-%1[ ,.\n]").arg(name))),
             qPrintable(name));
}

void tst_StartOptions::usageListsEveryOption()
{
    const QString usage = StartOptions::usage();
    for (const char *option :
         {"--shutdown-at <time>", "--restart-at <time>", "--shutdown-in <span>", "--restart-in <span>",
          "--postpone <span>", "--cancel", "--status", "--when-ends <process>", "--when-idle <span>",
          "--daily-shutdown <time>", "--daily-restart <time>", "--skip-next", "--no-daily", "--dry-run", "--help",
          "--version"})
        QVERIFY2(usage.contains(QLatin1String(option)), option);
}

QTEST_GUILESS_MAIN(tst_StartOptions)
#include "tst_startoptions.moc"
