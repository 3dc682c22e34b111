// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdownrecord.h"

#include "countdownsurface.h"
#include "dailyschedule.h"
#include "deadlinetext.h"
#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// The file holds this fixed first line, then the action and the deadline on lines two and three in
// that order. Optional key=value lines may follow in any order.
const QByteArray FirstLine = QByteArrayLiteral("Vesperon countdown 1");
const QByteArray ActionKey = QByteArrayLiteral("action=");
const QByteArray DeadlineKey = QByteArrayLiteral("deadline=");
const QByteArray ConditionKey = QByteArrayLiteral("condition=");
const QByteArray ConditionMetKey = QByteArrayLiteral("condition-met=");
const QByteArray DailyKey = QByteArrayLiteral("daily=");
const QByteArray DailySkippedKey = QByteArrayLiteral("daily-skipped=");
using Kind = StartOptions::Condition::Kind;

// The inverse of conditionOf: "process 4242", "program ffmpeg", "idle 1800".
QByteArray conditionText(const StartOptions::Condition &condition)
{
    switch (condition.kind) {
    case Kind::ProcessEnds:
        return "process " + QByteArray::number(condition.pid);
    case Kind::ProgramEnds:
        return "program " + condition.programName.toUtf8();
    case Kind::Idle:
        return "idle " + QByteArray::number(condition.idleSeconds);
    case Kind::None:
        break;
    }
    return {};
}

StartOptions::Condition conditionOf(const QByteArray &text)
{
    // Splits at the first blank only, so a program name may hold blanks: "program my tool" gives
    // "my tool".
    const int blank = text.indexOf(' ');
    const QByteArray kind = text.left(blank);
    const QByteArray value = blank < 0 ? QByteArray() : text.mid(blank + 1);
    bool ok = false;
    if (kind == "process") {
        const qint64 pid = value.toLongLong(&ok);
        if (ok && pid > 0)
            return {Kind::ProcessEnds, pid, {}, 0};
    } else if (kind == "program" && !value.isEmpty()) {
        return {Kind::ProgramEnds, 0, QString::fromUtf8(value), 0};
    } else if (kind == "idle") {
        const qint64 seconds = value.toLongLong(&ok);
        if (ok && seconds > 0)
            return {Kind::Idle, 0, {}, seconds};
    }
    // A pid or span that is not a positive number, or an unknown kind, reads as no condition
    // rather than failing the whole record.
    return {};
}
// Larger files are ignored entirely, and a read never takes more than this.
constexpr qint64 LargestFile = 4096;
} // namespace

CountdownRecord::CountdownRecord(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
}

QString CountdownRecord::defaultPath(bool dryRun)
{
    // A dry run keeps its own file, so it never reads or overwrites the real countdown's record.
    return UserFolders::stateHome() + QStringLiteral("/vesperon/")
        + (dryRun ? QStringLiteral("countdown-dry-run") : QStringLiteral("countdown"));
}

std::optional<CountdownRecord::Entry> CountdownRecord::read() const
{
    const QFileInfo info(m_filePath);
    // Anything that is not a plain file, is a symbolic link or is too large counts as no record,
    // as does a file that cannot be opened.
    if (!info.isFile() || info.isSymLink() || info.size() > LargestFile)
        return std::nullopt;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(LargestFile).split('\n');
    if (lines.size() < 3 || lines.at(0) != FirstLine || !lines.at(1).startsWith(ActionKey)
        || !lines.at(2).startsWith(DeadlineKey))
        return std::nullopt;
    const std::optional<Countdown::Action> action =
        DeadlineText::actionNamed(QString::fromUtf8(lines.at(1).mid(ActionKey.size())));
    const QDateTime deadline =
        QDateTime::fromString(QString::fromUtf8(lines.at(2).mid(DeadlineKey.size())), Qt::ISODate);
    // Only deadlines carrying an offset or zone are taken, as write stores them; a bare local time
    // is refused. The instant is then given in local time.
    if (!action || !deadline.isValid() || deadline.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    Entry entry{*action, deadline.toLocalTime()};
    // A key that appears twice keeps its last value; unknown lines are skipped.
    for (const QByteArray &line : lines.mid(3)) {
        if (line.startsWith(ConditionKey)) {
            entry.condition = conditionOf(line.mid(ConditionKey.size()));
        } else if (line.startsWith(ConditionMetKey)) {
            entry.conditionMet = line.mid(ConditionMetKey.size()) == "yes";
        } else if (line.startsWith(DailyKey)) {
            const QList<QByteArray> parts = line.mid(DailyKey.size()).split(' ');
            const std::optional<Countdown::Action> dailyAction =
                DeadlineText::actionNamed(QString::fromUtf8(parts.value(0)));
            const QTime time = DailySchedule::parseTime(QString::fromUtf8(parts.value(1)));
            // A daily line needs exactly an action name and a time separated by one blank;
            // anything else leaves the daily fields at their defaults.
            if (dailyAction && time.isValid() && parts.size() == 2) {
                entry.dailyAction = *dailyAction;
                entry.dailyTime = time;
            }
        } else if (line.startsWith(DailySkippedKey)) {
            entry.dailySkippedThrough =
                QDate::fromString(QString::fromUtf8(line.mid(DailySkippedKey.size())), Qt::ISODate);
        }
    }
    // A met flag without a condition is cleared.
    if (entry.condition.kind == Kind::None)
        entry.conditionMet = false;
    return entry;
}

bool CountdownRecord::write(const Entry &entry)
{
    if (!entry.deadline.isValid() || !QDir().mkpath(QFileInfo(m_filePath).path()))
        return false;
    // QSaveFile writes to a temporary file and replaces the record only on commit, so a failed
    // write leaves the earlier record whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Stores the deadline with its current offset from UTC, so read gets back the same instant
    // after a zone or clock change.
    const QDateTime withOffset = entry.deadline.toOffsetFromUtc(entry.deadline.offsetFromUtc());
    QByteArray contents = FirstLine + '\n' + ActionKey + DeadlineText::actionName(entry.action).toUtf8() + '\n'
        + DeadlineKey + withOffset.toString(Qt::ISODate).toUtf8() + '\n';
    if (entry.condition.kind != Kind::None) {
        contents += ConditionKey + conditionText(entry.condition) + '\n';
        if (entry.conditionMet)
            contents += ConditionMetKey + "yes\n";
    }
    if (entry.dailyTime.isValid()) {
        contents += DailyKey + DeadlineText::actionName(entry.dailyAction).toUtf8() + ' '
            + DailySchedule::timeText(entry.dailyTime).toUtf8() + '\n';
        // A skipped-through date is written only together with a daily time.
        if (entry.dailySkippedThrough.isValid())
            contents += DailySkippedKey + entry.dailySkippedThrough.toString(Qt::ISODate).toUtf8() + '\n';
    }
    file.write(contents);
    return file.commit();
}

void CountdownRecord::clear()
{
    QFile::remove(m_filePath);
}

// From here on, each arm or postpone rewrites the record and each disarm removes it. extras lets
// the caller add fields before every write.
void CountdownRecord::follow(CountdownSurface &surface, Extras extras)
{
    m_surface = &surface;
    m_extras = std::move(extras);
    connect(&surface, &CountdownSurface::armed, this, &CountdownRecord::update);
    connect(&surface, &CountdownSurface::postponed, this, &CountdownRecord::update);
    connect(&surface, &CountdownSurface::disarmed, this, &CountdownRecord::clear);
}

void CountdownRecord::update()
{
    // A postpone that arrives while disarmed writes nothing.
    if (!m_surface || !m_surface->isArmed())
        return;
    Entry entry{m_surface->action(), m_surface->deadline()};
    if (m_extras)
        m_extras(entry);
    write(entry);
}
