// SPDX-License-Identifier: GPL-3.0-or-later
#include "startoptions.h"

#include "dailyschedule.h"
#include "deadlinetext.h"
#include <timesource.h>

#include <QCommandLineParser>
#include <QList>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

struct OptionNames
{
    const char *name;
    const char *valueName;
    const char *description;
};

constexpr OptionNames Options[] = {
    {"shutdown-at", "time", "Shut down at a time of day (23:30) or a date and time (2026-12-24T18:00)."},
    {"restart-at", "time", "Restart at a time of day or a date and time."},
    {"shutdown-in", "span", "Shut down after a span of time, at most 366 days: 90s, 45m, 2h, 1h30m."},
    {"restart-in", "span", "Restart after a span of time, at most 366 days."},
    {"postpone", "span", "Move the running countdown's deadline later by a span of time."},
    {"cancel", nullptr, "Disarm the running countdown."},
    {"retry", nullptr, "Ask the system again for the armed action that it refused at the deadline."},
    {"status", nullptr, "Print the armed action, its deadline and the time left, or \"disarmed\"."},
    {"when-ends", "process",
     "Shut down one minute after a program has ended: a process id, or a program name, whose processes of "
     "yours must all have ended. With --shutdown-at, --shutdown-in, --restart-at or --restart-in (which also "
     "gives the action), at the latest then; otherwise at the latest in one hour."},
    {"when-idle", "span",
     "Shut down one minute after the desktop has had no keyboard or mouse input for a span of time (30m); "
     "the latest moment as with --when-ends."},
    {"daily-shutdown", "time", "Shut down every day at a time of day (23:30), also after the next login."},
    {"daily-restart", "time", "Restart every day at a time of day."},
    {"skip-next", nullptr, "Skip the next daily shut down or restart (tonight's); the schedule goes on."},
    {"no-daily", nullptr, "Cancel the daily shut down or restart."},
    {"dry-run", nullptr, "Print every session-end request instead of sending it."},
};

// The long options that QCommandLineParser adds, besides -h and -v.
constexpr const char *ParserOptions[] = {"help", "help-all", "version"};

// Qt's own options, as QGuiApplication and QApplication of Qt 6.4 take them out of the arguments
// (display, geometry, title, icon, name, visual, nograb and dograb only on the xcb platform).
struct QtOption
{
    const char *name;
    const char *valueName = nullptr;
    bool valueAfterEquals = false;
};

constexpr QtOption QtOptions[] = {
    {"platform", "name"},
    {"platformpluginpath", "path"},
    {"platformtheme", "name"},
    {"plugin", "plugin"},
    {"display", "display"},
    {"geometry", "geometry"},
    {"qwindowgeometry", "geometry"},
    {"title", "title"},
    {"qwindowtitle", "title"},
    {"icon", "file"},
    {"qwindowicon", "file"},
    {"name", "name"},
    {"visual", "id"},
    {"nograb"},
    {"dograb"},
    {"style", "style", true},
    {"stylesheet", "file", true},
    {"reverse"},
    {"session", "id"},
    {"widgetcount"},
    {"testability"},
    {"qmljsdebugger", "arguments", true},
    {"qdevel"},
    {"qdebug"},
};

void addOptions(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Ends the desktop session at a deadline.\n"
                       "Without options Vesperon opens its window, or brings forward the one already running.\n"
                       "The switches -1 to -4 log off (-1, forced -2) or shut down (-3, forced -4) at once.\n"
                       "Any other argument that begins with a dash and a letter is refused, and so is \"--\"."));
    for (const OptionNames &option : Options) {
        QCommandLineOption parsed(QString::fromLatin1(option.name), QString::fromLatin1(option.description));
        if (option.valueName)
            parsed.setValueName(QString::fromLatin1(option.valueName));
        parser.addOption(parsed);
    }
    parser.addHelpOption();
    parser.addVersionOption();
}

QString qtOptionsText()
{
    QString text = QStringLiteral("\nQt's options, with one dash or two:\n");
    QString line;
    for (const QtOption &option : QtOptions) {
        QString item = QStringLiteral(" -") + QLatin1String(option.name);
        if (option.valueName)
            item += QStringLiteral(" <%1>").arg(QLatin1String(option.valueName));
        item += &option == std::end(QtOptions) - 1 ? u'.' : u',';
        if (line.size() + item.size() > 79) {
            text += line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QStringLiteral(" ") : QString()) + item;
    }
    return text + line + u'\n';
}

QStringView beforeEquals(QStringView text)
{
    return text.left(text.indexOf(u'='));
}

bool takesValue(QStringView argument)
{
    const QStringView name = argument.mid(2);
    for (const OptionNames &option : Options) {
        if (option.valueName && name == QLatin1String(option.name))
            return true;
    }
    return false;
}

bool isOwn(QStringView argument)
{
    if (argument == u"-h" || argument == u"-v")
        return true;
    if (!argument.startsWith(u"--"))
        return false;
    const QStringView name = beforeEquals(argument.mid(2));
    return std::any_of(std::begin(Options), std::end(Options),
                       [name](const OptionNames &option) { return name == QLatin1String(option.name); })
        || std::any_of(std::begin(ParserOptions), std::end(ParserOptions),
                       [name](const char *option) { return name == QLatin1String(option); });
}

// The Qt option that an argument is; *joined tells whether its value came after "=".
const QtOption *qtOption(QStringView argument, bool *joined)
{
    if (!argument.startsWith(u'-'))
        return nullptr;
    const QStringView name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    *joined = name.contains(u'=');
    for (const QtOption &option : QtOptions) {
        if (*joined ? option.valueAfterEquals && beforeEquals(name) == QLatin1String(option.name)
                    : name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

bool isDash(QChar c)
{
    return c.category() == QChar::Punctuation_Dash || c == QChar(0x2212);
}

// A process as --when-ends takes it: a process id, or a program name without a folder that
// begins with neither a dash nor a blank and holds no control character.
std::optional<StartOptions::Condition> processCondition(const QString &value)
{
    using Kind = StartOptions::Condition::Kind;
    if (!value.isEmpty()
        && std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.isDigit() && c < u'\x80'; })) {
        bool isNumber = false;
        const qint64 pid = value.toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return StartOptions::Condition{Kind::ProcessEnds, pid, {}, 0};
    }
    if (value.isEmpty() || value.size() > 255 || isDash(value.at(0)) || value.at(0).isSpace() || value.contains(u'/')
        || std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return std::nullopt;
    return StartOptions::Condition{Kind::ProgramEnds, 0, value, 0};
}

// The clock of one reading of the arguments.
class FixedTime final : public TimeSource
{
public:
    explicit FixedTime(const QDateTime &now)
        : m_now(now)
    {
    }
    QDateTime currentDateTime() const override { return m_now; }

private:
    QDateTime m_now;
};

// What follows the dashes of an argument that looks like an attempted option, up to any "=";
// empty for any other argument. Blanks before the dashes, as a quoted argument may have, count
// for nothing.
QStringView attemptedName(QStringView argument)
{
    qsizetype blanks = 0;
    while (blanks < argument.size() && argument.at(blanks).isSpace())
        ++blanks;
    qsizetype dashes = blanks;
    while (dashes < argument.size() && isDash(argument.at(dashes)))
        ++dashes;
    if (dashes == blanks || dashes == argument.size())
        return {};
    const QChar first = argument.at(dashes);
    const bool pair = first.isHighSurrogate() && dashes + 1 < argument.size();
    if (!QChar::isLetter(pair ? QChar::surrogateToUcs4(first, argument.at(dashes + 1)) : char32_t(first.unicode())))
        return {};
    return beforeEquals(argument.mid(dashes));
}

bool looksLikeAnOption(QStringView argument)
{
    return argument == u"--" || !attemptedName(argument).isEmpty();
}

// Optimal string alignment: insertions, deletions, substitutions and swaps of neighbours.
int editDistance(QStringView a, QStringView b)
{
    QList<int> beforePrevious(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                current[j] = std::min(current[j], beforePrevious[j - 2] + 1);
        }
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// The options nearest to a mistyped name, as they are written: those at the least edit distance
// among the close ones. A name is close within a distance that grows with its length, or when it
// has three letters or more and begins the option's name.
QStringList nearestOptions(QStringView typed)
{
    QList<std::pair<QString, QString>> known; // name, as written
    for (const OptionNames &option : Options)
        known.append({QLatin1String(option.name), QStringLiteral("--") + QLatin1String(option.name)});
    for (const char *name : ParserOptions)
        known.append({QLatin1String(name), QStringLiteral("--") + QLatin1String(name)});
    known.append({QStringLiteral("h"), QStringLiteral("-h")});
    known.append({QStringLiteral("v"), QStringLiteral("-v")});
    for (const QtOption &option : QtOptions)
        known.append({QLatin1String(option.name), u'-' + QLatin1String(option.name)});

    const QString name = typed.toString().toCaseFolded();
    const int allowed = name.size() <= 2 ? 0 : name.size() <= 5 ? 1 : name.size() <= 9 ? 2 : 3;
    int least = std::numeric_limits<int>::max();
    QStringList nearest;
    for (const auto &[knownName, written] : known) {
        const int distance = editDistance(name, knownName);
        if (distance > allowed && !(name.size() >= 3 && knownName.startsWith(name)))
            continue;
        if (distance < least) {
            least = distance;
            nearest.clear();
        }
        if (distance == least)
            nearest << written;
    }
    return nearest;
}

QString refusal(const QString &argument)
{
    const QStringList nearest = nearestOptions(attemptedName(argument));
    return QStringLiteral("unknown option %1; %2")
        .arg(argument,
             nearest.isEmpty() ? QStringLiteral("see --help")
                               : QStringLiteral("did you mean %1?").arg(nearest.join(QStringLiteral(" or "))));
}

} // namespace

QString StartOptions::usage()
{
    QCommandLineParser parser;
    addOptions(parser);
    return parser.helpText() + qtOptionsText();
}

StartOptions StartOptions::read(const QStringList &arguments, const QDateTime &now)
{
    StartOptions options;
    const auto refuse = [](const QString &error) {
        StartOptions refused;
        refused.m_error = error;
        return refused;
    };
    QStringList own{arguments.value(0)};
    QStringList legacy;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool joined = false;
        if (isOwn(argument)) {
            own << argument;
            if (!argument.contains(u'=') && takesValue(argument) && i + 1 < arguments.size())
                own << arguments.at(++i);
        } else if (const QtOption *qt = qtOption(argument, &joined)) {
            if (qt->valueName && !joined && i + 1 < arguments.size() && looksLikeAnOption(arguments.at(++i)))
                return refuse(QStringLiteral("missing value after %1").arg(argument));
        } else if (looksLikeAnOption(argument)) {
            return refuse(refusal(argument));
        } else {
            legacy << argument;
        }
    }
    options.m_legacyText = legacy.join(u' ');

    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(own))
        return refuse(parser.errorText());
    options.m_dryRun = parser.isSet(QStringLiteral("dry-run"));

    QStringList requests;
    for (const char *name : {"shutdown-at", "restart-at", "shutdown-in", "restart-in", "postpone", "cancel", "retry",
                             "status", "daily-shutdown", "daily-restart", "no-daily", "help", "help-all", "version"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            requests << QStringLiteral("--") + QLatin1String(name);
    }
    if (requests.size() > 1)
        return refuse(QStringLiteral("Give only one of %1.").arg(requests.join(QStringLiteral(", "))));
    const QString request = requests.value(0).mid(2);
    const bool arming = request.endsWith(u"-at") || request.endsWith(u"-in");
    const bool daily = request.startsWith(u"daily-");

    QStringList conditions;
    for (const char *name : {"when-ends", "when-idle"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            conditions << QStringLiteral("--") + QLatin1String(name);
    }
    if (conditions.size() > 1)
        return refuse(QStringLiteral("Give only one of %1.").arg(conditions.join(QStringLiteral(", "))));
    if (!conditions.isEmpty() && !request.isEmpty() && !arming) {
        return refuse(
            QStringLiteral("%1 goes with --shutdown-at, --shutdown-in, --restart-at or --restart-in, or alone.")
                .arg(conditions.constFirst()));
    }
    const bool skipNext = parser.isSet(QStringLiteral("skip-next"));
    if (skipNext && !daily && !(request.isEmpty() && conditions.isEmpty()))
        return refuse(QStringLiteral("--skip-next goes with --daily-shutdown or --daily-restart, or alone."));

    if (!conditions.isEmpty()) {
        const QString name = conditions.constFirst().mid(2);
        const QString value = parser.value(name);
        if (name == u"when-ends") {
            const std::optional<Condition> condition = processCondition(value);
            if (!condition) {
                return refuse(QStringLiteral("Cannot read the process \"%1\" (give a process id, such as 4711, or a "
                                             "program name without its folder, such as ffmpeg).")
                                  .arg(value));
            }
            options.m_condition = *condition;
        } else {
            const std::optional<qint64> span = DeadlineText::parseSpan(value);
            if (!span || *span == 0)
                return refuse(QStringLiteral("Cannot read the span \"%1\" (try 30m, 90s or 1h30m; at most 366 days).")
                                  .arg(value));
            options.m_condition.kind = Condition::Kind::Idle;
            options.m_condition.idleSeconds = *span;
        }
        if (request.isEmpty()) {
            options.m_request = Request::Arm;
            options.m_deadline = now.addSecs(3600);
            options.m_deadlineProposed = true;
            return options;
        }
    }
    if (skipNext && request.isEmpty()) {
        options.m_request = Request::Cancel;
        options.m_dailyChange = DailyChange::SkipNext;
        return options;
    }
    if (request.isEmpty())
        return options;

    const QString value = parser.value(request);
    if (request.startsWith(u"help")) {
        options.m_request = Request::Help;
    } else if (request == u"version") {
        options.m_request = Request::Version;
    } else if (request == u"cancel") {
        options.m_request = Request::Cancel;
    } else if (request == u"retry") {
        options.m_request = Request::Retry;
    } else if (request == u"no-daily") {
        options.m_request = Request::Cancel;
        options.m_dailyChange = DailyChange::Cancel;
    } else if (request == u"status") {
        options.m_request = Request::Status;
    } else if (request == u"postpone") {
        const std::optional<qint64> span = DeadlineText::parseSpan(value);
        if (!span || *span == 0)
            return refuse(
                QStringLiteral("Cannot read the span \"%1\" (try 10m, 90s or 1h30m; at most 366 days).").arg(value));
        options.m_request = Request::Postpone;
        options.m_postponeSeconds = *span;
    } else if (daily) {
        const QTime time = DailySchedule::parseTime(value);
        if (!time.isValid())
            return refuse(QStringLiteral("Cannot read the time \"%1\" (try 23:30 or 7:05).").arg(value));
        const FixedTime clock(now);
        DailySchedule schedule(clock);
        schedule.set(request.endsWith(u"shutdown") ? Action::ShutDown : Action::Restart, time);
        if (skipNext)
            schedule.skipNext();
        options.m_request = Request::Arm;
        options.m_action = schedule.action();
        options.m_deadline = schedule.next();
        options.m_dailyChange = DailyChange::Set;
        options.m_dailyTime = schedule.time();
        options.m_skipsNext = skipNext;
    } else {
        options.m_request = Request::Arm;
        options.m_action = request.startsWith(u"shutdown") ? Action::ShutDown : Action::Restart;
        if (request.endsWith(u"-in")) {
            const std::optional<qint64> span = DeadlineText::parseSpan(value);
            if (!span)
                return refuse(QStringLiteral("Cannot read the span \"%1\" (try 45m, 90s or 1h30m; at most 366 days).")
                                  .arg(value));
            options.m_deadline = now.addSecs(*span);
        } else {
            options.m_deadline = DeadlineText::parseDeadline(value, now);
            if (!options.m_deadline.isValid())
                return refuse(
                    QStringLiteral("Cannot read the time \"%1\" (try 23:30 or 2026-12-24T18:00).").arg(value));
            if (options.m_deadline < now) {
                return refuse(
                    QStringLiteral("The deadline %1 has passed.").arg(DeadlineText::shownText(options.m_deadline)));
            }
        }
    }
    return options;
}
