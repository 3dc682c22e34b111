// SPDX-License-Identifier: GPL-3.0-or-later
#include "processtable.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <climits>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_LINUX
// Upper bound on the bytes read from one /proc file.
constexpr qint64 LargestRead = 64 * 1024;
// The kernel keeps at most this many characters of a command name, so a name of exactly this
// length may have been cut.
constexpr int CommandNameLength = 15;
// The bit of the stat flags field that thisUsersPids takes to mark a kernel thread.
constexpr qint64 KernelThreadFlag = 0x00200000;

QString procPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QByteArray readProc(qint64 pid, const char *entry)
{
    QFile file(procPath(pid, entry));
    // A process that has gone, or an unreadable file, gives an empty array, which each caller
    // reads as nothing found.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(LargestRead);
}

QString baseName(const QString &path)
{
    // With no slash, lastIndexOf gives -1 and the whole path is kept.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// What /proc/PID/stat holds after the command name: the state first, the start time twentieth.
struct Stat
{
    bool valid = false;
    char state = 0;
    qint64 flags = 0;
    qint64 start = -1;
};

Stat statOf(qint64 pid)
{
    const QByteArray stat = readProc(pid, "stat");
    // The command name sits in parentheses and may itself hold ')' or spaces, so fields start
    // after the last ')'. For "12 (a) b) S 1 …", close + 2 lands on "S".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Index 0 is the state, index 6 the flags and index 19 the start time. Fewer than 20 fields,
    // or an empty state, gives an invalid Stat.
    if (fields.size() < 20 || fields.at(0).isEmpty())
        return {};
    bool flagsRead = false;
    bool startRead = false;
    Stat result;
    result.state = fields.at(0).at(0);
    result.flags = fields.at(6).toLongLong(&flagsRead);
    result.start = fields.at(19).toLongLong(&startRead);
    result.valid = flagsRead && startRead;
    return result;
}

bool runs(const Stat &stat)
{
    // Z is a zombie, and X and x are a dead task. An invalid Stat, as from a process gone between
    // reads, does not run either.
    return stat.valid && stat.state != 'Z' && stat.state != 'X' && stat.state != 'x';
}

bool isThisUsers(qint64 pid)
{
    for (const QByteArray &line : readProc(pid, "status").split('\n')) {
        if (line.startsWith("Uid:")) {
            // The Uid line lists the real, effective, saved and filesystem ids, and only the
            // first, the real one, is compared.
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            bool read = false;
            const uint realId = ids.value(0).toUInt(&read);
            return read && realId == ::getuid();
        }
    }
    // A status with no Uid line, as when it could not be read, counts as another user's.
    return false;
}

QString commandName(qint64 pid)
{
    QByteArray name = readProc(pid, "comm");
    // comm ends with a newline, which is dropped so the name compares whole.
    if (name.endsWith('\n'))
        name.chop(1);
    return QString::fromUtf8(name);
}

QString programFileName(qint64 pid)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(procPath(pid, "exe").toLocal8Bit().constData(), target, sizeof target);
    // readlink writes no terminating null, so length bounds the copy, and a failure gives an empty
    // name.
    if (length <= 0)
        return {};
    QString path = QFile::decodeName(QByteArray(target, length));
    // The kernel appends " (deleted)" when the program file was removed or replaced, and chopping
    // its 10 characters keeps the file name.
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    return baseName(path);
}

QString firstArgumentFileName(qint64 pid)
{
    const QByteArray arguments = readProc(pid, "cmdline");
    // cmdline separates arguments by null bytes, so the bytes before the first one are argv[0].
    return baseName(QFile::decodeName(arguments.left(arguments.indexOf('\0'))));
}

// This user's running processes other than the kernel's threads.
QList<qint64> thisUsersPids()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        // Only numeric entries of /proc are processes.
        if (!isNumber || pid <= 0)
            continue;
        const Stat stat = statOf(pid);
        // Ownership is read last, from another file, only for processes that run and are not
        // kernel threads.
        if (runs(stat) && !(stat.flags & KernelThreadFlag) && isThisUsers(pid))
            pids.append(pid);
    }
    return pids;
}
#endif
} // namespace

#ifdef Q_OS_LINUX
QList<ProcessTable::Process> ProcessTable::ofThisUser()
{
    QList<Process> processes;
    for (const qint64 pid : thisUsersPids()) {
        QString name = commandName(pid);
        // A command name of 15 characters is replaced only by a program file name that begins with
        // it. For example, comm "vesperon-long-s" with program "vesperon-long-sleeper-1a2b" gives
        // the full name, while a renamed comm is kept.
        if (name.size() == CommandNameLength) {
            const QString program = programFileName(pid);
            if (program.startsWith(name))
                name = program;
        }
        processes.append({pid, name});
    }
    return processes;
}

QList<qint64> ProcessTable::named(const QString &name)
{
    QList<qint64> pids;
    // An empty name matches nothing, not the processes whose names could not be read.
    if (name.isEmpty())
        return pids;
    for (const qint64 pid : thisUsersPids()) {
        // Any one of the three names matching is enough, and the later reads happen only when the
        // earlier names do not match.
        if (commandName(pid) == name || programFileName(pid) == name || firstArgumentFileName(pid) == name)
            pids.append(pid);
    }
    return pids;
}

bool ProcessTable::isRunning(qint64 pid)
{
    // Non-positive ids are refused before /proc is read.
    return pid > 0 && runs(statOf(pid));
}

qint64 ProcessTable::startOf(qint64 pid)
{
    if (pid <= 0)
        return -1;
    const Stat stat = statOf(pid);
    // A zombie gives -1 like a process that has gone, so a watcher comparing starts sees it as
    // ended.
    return runs(stat) ? stat.start : -1;
}
#else
// Windows: CreateToolhelp32Snapshot with Process32First/Process32Next would list the processes,
// OpenProcessToken and GetTokenInformation(TokenUser) tell whose each is.
QList<ProcessTable::Process> ProcessTable::ofThisUser()
{
    return {};
}

QList<qint64> ProcessTable::named(const QString &)
{
    return {};
}

bool ProcessTable::isRunning(qint64)
{
    return false;
}

qint64 ProcessTable::startOf(qint64)
{
    return -1;
}
#endif
