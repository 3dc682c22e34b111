// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What one start of Vesperon asks for through its own long options:
//
//   --shutdown-at TIME, --restart-at TIME    arm for a time of day or an ISO 8601 local date-time
//   --shutdown-in SPAN, --restart-in SPAN    arm for now plus a span ("45m", "90s", "1h30m")
//   --postpone SPAN, --cancel, --retry,      talk to the running Vesperon
//   --status
//   --when-ends PROCESS, --when-idle SPAN    a condition that ends the countdown early
//   --daily-shutdown TIME, --daily-restart TIME, --skip-next, --no-daily   the daily schedule
//   --dry-run, --help (-h), --help-all, --version (-v)
//
// A condition goes alone or with one of the four arming options, whose deadline stays the latest
// moment (and whose action counts); alone it arms a shut down with the deadline that the window
// proposes, one hour ahead. --when-ends takes a process id (digits) or a program name, which is
// met once every process of this user with that name has ended; --when-idle a span of idle time.
// Only one condition at a time.
//
// The daily options arm the schedule's next occurrence (Request::Arm, with dailyChange() Set);
// with --skip-next the one after. --skip-next alone skips the armed occurrence and --no-daily
// cancels the schedule: both are Request::Cancel, which disarms, with dailyChange() saying which.
//
// The arguments after the program's name are read in one pass, and each is one of these:
//  - One of the program's own options, as "--name", "--name=value", "-h" or "-v". An option that
//    takes a value and is not given as "--name=value" takes the next argument, whatever it looks like.
//  - One of Qt's options, with one dash or two: those that QGuiApplication and QApplication of Qt
//    6.4 take out of the arguments (the xcb platform's among them), listed by usage(). One that takes
//    a value takes the next argument, which must not look like an option; -style, -stylesheet and
//    -qmljsdebugger also take it after "=". They are passed over, so that the arguments read as
//    given, before Qt has seen them, and as Qt leaves them come to the same.
//  - Refused: anything else that looks like an attempted option, that is, one or more dashes (the
//    hyphen-minus, any character Unicode counts as a dash, such as the en dash and the em dash, or
//    the minus sign, in any mix, after any blanks) followed by a letter; also "--" alone, which
//    ends no options here. A refused start has an error, the request Open and no legacy text.
//  - Anything else is legacy text, in which the switches "-1".."-4" and "/NOMSG" are looked for.
// So no date, time or span given to an option, no value of Qt's options and no mistyped option
// together with its value can ever be read as one of the switches.
class StartOptions final
{
public:
    enum class Request { Open, Arm, Postpone, Cancel, Retry, Status, Help, Version };
    using Action = Countdown::Action;

    // What ends an armed countdown early besides its deadline.
    struct Condition
    {
        enum class Kind { None, ProcessEnds, ProgramEnds, Idle };
        Kind kind = Kind::None;
        qint64 pid = 0;         // ProcessEnds
        QString programName;    // ProgramEnds
        qint64 idleSeconds = 0; // Idle
    };
    // What happens to the daily schedule.
    enum class DailyChange { None, Set, SkipNext, Cancel };

    // Reads the arguments (the program's name first); now anchors times of day and spans.
    static StartOptions read(const QStringList &arguments, const QDateTime &now);

    // The full usage, for --help and --help-all: the program's options, then Qt's that it takes.
    static QString usage();

    Request request() const { return m_request; }
    Action action() const { return m_action; }
    // The deadline to arm for (Request::Arm).
    QDateTime deadline() const { return m_deadline; }
    // Whether that deadline is the one proposed, one hour ahead, since a condition came without one.
    bool isDeadlineProposed() const { return m_deadlineProposed; }
    Condition condition() const { return m_condition; }
    DailyChange dailyChange() const { return m_dailyChange; }
    // The time of day of the daily schedule set (DailyChange::Set), to the minute.
    QTime dailyTime() const { return m_dailyTime; }
    // Whether the schedule set starts with the occurrence after the next.
    bool skipsNext() const { return m_skipsNext; }
    // The seconds to postpone by (Request::Postpone).
    qint64 postponeSeconds() const { return m_postponeSeconds; }
    bool isDryRun() const { return m_dryRun; }
    // The arguments that are not the program's own options, joined by blanks: where the legacy
    // switches are looked for.
    QString legacyText() const { return m_legacyText; }
    // Empty when the arguments were understood; otherwise one line that says what was wrong, and
    // the start asks for nothing: the request Open, no legacy text.
    QString errorText() const { return m_error; }

private:
    Request m_request = Request::Open;
    Action m_action = Action::ShutDown;
    QDateTime m_deadline;
    bool m_deadlineProposed = false;
    Condition m_condition;
    DailyChange m_dailyChange = DailyChange::None;
    QTime m_dailyTime;
    bool m_skipsNext = false;
    qint64 m_postponeSeconds = 0;
    bool m_dryRun = false;
    QString m_legacyText;
    QString m_error;
};
