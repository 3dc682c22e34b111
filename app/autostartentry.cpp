// SPDX-License-Identifier: GPL-3.0-or-later
#include "autostartentry.h"

#include "dailyschedule.h"
#include "deadlinetext.h"
#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {
const QByteArray ScheduleKey = QByteArrayLiteral("X-Vesperon-Daily=");
const QByteArray SkippedKey = QByteArrayLiteral("X-Vesperon-Daily-Skipped=");
constexpr qint64 LargestFile = 16 * 1024;

// One argument of an Exec line, quoted where the desktop entry rules want it, and then escaped as
// the value of a string key.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    if (std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); })) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted = u'"' + quoted + u'"';
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

QString optionOf(AutostartEntry::Action action)
{
    return QStringLiteral("--daily-") + DeadlineText::actionName(action);
}
} // namespace

AutostartEntry::AutostartEntry(const QString &filePath, bool dryRun)
    : m_filePath(filePath)
    , m_dryRun(dryRun)
{
}

AutostartEntry AutostartEntry::ofThisUser(bool dryRun)
{
    return AutostartEntry(UserFolders::configHome() + QStringLiteral("/autostart/org.vesperon.Vesperon-daily")
                              + (dryRun ? QStringLiteral("-dry-run.desktop") : QStringLiteral(".desktop")),
                          dryRun);
}

QByteArray AutostartEntry::contents(const Schedule &schedule, const QString &program) const
{
    const QString time = DailySchedule::timeText(schedule.time);
    const QString every = schedule.action == Action::ShutDown ? QStringLiteral("shut down every day at %1")
                                                              : QStringLiteral("restart every day at %1");
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Vesperon: %1\n"
                                  "Comment=Arms Vesperon at login; Vesperon removes this entry when the daily "
                                  "schedule is cancelled\n")
                       .arg(every.arg(time));
    text += QStringLiteral("Exec=%1 %2 %3%4\n")
                .arg(execArgument(program), optionOf(schedule.action), time,
                     m_dryRun ? QStringLiteral(" --dry-run") : QString());
    text += QStringLiteral("Icon=org.vesperon.Vesperon\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "X-GNOME-Autostart-enabled=true\n");
    QByteArray bytes =
        text.toUtf8() + ScheduleKey + DeadlineText::actionName(schedule.action).toUtf8() + ' ' + time.toUtf8() + '\n';
    if (schedule.skippedThrough.isValid())
        bytes += SkippedKey + schedule.skippedThrough.toString(Qt::ISODate).toUtf8() + '\n';
    return bytes;
}

bool AutostartEntry::write(const Schedule &schedule, const QString &program)
{
    if (!schedule.time.isValid() || program.isEmpty() || program.contains(u'\n') || program.contains(u'\r')
        || program.contains(u'%'))
        return false;
    const QFileInfo entry(m_filePath);
    if (!QDir().mkpath(entry.path()))
        return false;
    if (entry.isSymLink() && !QFile::remove(m_filePath))
        return false;
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(contents(schedule, program));
    return file.commit();
}

std::optional<AutostartEntry::Schedule> AutostartEntry::read() const
{
    const QFileInfo info(m_filePath);
    if (!info.isFile() || info.isSymLink() || info.size() > LargestFile)
        return std::nullopt;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(LargestFile).split('\n');
    if (lines.value(0) != "[Desktop Entry]")
        return std::nullopt;
    std::optional<Schedule> schedule;
    QDate skippedThrough;
    for (const QByteArray &line : lines) {
        if (line.startsWith(SkippedKey))
            skippedThrough = QDate::fromString(QString::fromUtf8(line.mid(SkippedKey.size())), Qt::ISODate);
        if (!line.startsWith(ScheduleKey) || schedule)
            continue;
        const QList<QByteArray> words = line.mid(ScheduleKey.size()).split(' ');
        const std::optional<Action> action = DeadlineText::actionNamed(QString::fromUtf8(words.value(0)));
        const QTime time = DailySchedule::parseTime(QString::fromUtf8(words.value(1)));
        if (words.size() != 2 || !action || !time.isValid())
            return std::nullopt;
        schedule = Schedule{*action, time, {}};
    }
    if (schedule)
        schedule->skippedThrough = skippedThrough;
    return schedule;
}

bool AutostartEntry::remove()
{
    const QFileInfo entry(m_filePath);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    return !entry.isDir() && QFile::remove(m_filePath);
}
