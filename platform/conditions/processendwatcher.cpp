// SPDX-License-Identifier: GPL-3.0-or-later
#include "processendwatcher.h"

#include "processtable.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
// Milliseconds between /proc checks of processes watched without a pidfd.
constexpr int PollInterval = 1000;
// Milliseconds a program watch waits, after its last watched process ended, before searching the
// table for the name again.
constexpr int LookAgainAfter = 1000;

#if defined(Q_OS_LINUX) && defined(SYS_pidfd_open)
// A descriptor that becomes readable when the process ends; -1 with errno when the kernel gives none.
int openPidfd(qint64 pid)
{
    // pid_t(pid) narrows the 64-bit id for the syscall, and flags 0 asks for a plain descriptor.
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}
#endif
} // namespace

ProcessEndWatcher::ProcessEndWatcher(QObject *parent)
    : ProcessEndWatcher(Method::Best, parent)
{
}

ProcessEndWatcher::ProcessEndWatcher(Method method, QObject *parent)
    : QObject(parent)
    , m_method(method)
{
    m_poll.setInterval(PollInterval);
    connect(&m_poll, &QTimer::timeout, this, &ProcessEndWatcher::poll);
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setInterval(LookAgainAfter);
    connect(&m_lookAgain, &QTimer::timeout, this, &ProcessEndWatcher::lookForProgramAgain);
}

ProcessEndWatcher::~ProcessEndWatcher()
{
    stop();
}

ProcessEndWatcher::Start ProcessEndWatcher::watchProcess(qint64 pid)
{
    // Ending the earlier watch first empties m_processes and stops both timers, so nothing left
    // from it can call processEnded for this one.
    stop();
#ifdef Q_OS_LINUX
    if (!watch(pid))
        return Start::NoSuchProcess;
    m_pid = pid;
    m_watching = true;
    return Start::Watching;
#else
    // Windows: OpenProcess(SYNCHRONIZE, FALSE, pid) and a QWinEventNotifier on the handle, which is
    // signalled when the process ends (what WaitForSingleObject waits for).
    Q_UNUSED(pid)
    return Start::Unsupported;
#endif
}

ProcessEndWatcher::Start ProcessEndWatcher::watchProgram(const QString &name)
{
    stop();
#ifdef Q_OS_LINUX
    bool any = false;
    for (const qint64 pid : ProcessTable::named(name))
        any = watch(pid) || any;
    if (!any)
        return Start::NoSuchProcess;
    m_programName = name;
    m_watching = true;
    return Start::Watching;
#else
    // Windows: the processes of the name from the process snapshot, each watched as above.
    Q_UNUSED(name)
    return Start::Unsupported;
#endif
}

void ProcessEndWatcher::stop()
{
    // Keys are copied first because forget() removes entries from m_processes.
    const QList<qint64> pids = m_processes.keys();
    for (const qint64 pid : pids)
        forget(pid);
    m_poll.stop();
    m_lookAgain.stop();
    m_watching = false;
    m_pid = 0;
    m_programName.clear();
}

bool ProcessEndWatcher::watch(qint64 pid)
{
    // An id already watched counts as success, so looking for the program again never watches a
    // process twice.
    if (m_processes.contains(pid))
        return true;
    Watched watched;
    watched.start = ProcessTable::startOf(pid);
    // startOf gives -1 for an id that does not run, a zombie included, which watchProcess reports
    // as NoSuchProcess.
    if (watched.start < 0)
        return false;
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_open)
    if (m_method == Method::Best) {
        const int fd = openPidfd(pid);
        // ESRCH means the process is already gone. Any other failure, such as a kernel without
        // pidfd_open, falls back to polling with the start time just read.
        if (fd < 0 && errno == ESRCH)
            return false;
        if (fd >= 0) {
            watched.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(watched.notifier, &QSocketNotifier::activated, this, [this, pid] { processEnded(pid); });
        }
    }
#endif
    m_processes.insert(pid, watched);
    // Polling starts with the first process that has no notifier, and it only ever checks those.
    if (!watched.notifier && !m_poll.isActive())
        m_poll.start();
    return true;
}

void ProcessEndWatcher::forget(qint64 pid)
{
    // take() gives a default Watched, with a null notifier, for an unknown id, so forgetting one
    // does nothing.
    const Watched watched = m_processes.take(pid);
    if (watched.notifier) {
        // Often forgotten from its own signal: disabled at once, deleted once back in the event loop.
        const qintptr fd = watched.notifier->socket();
        watched.notifier->setEnabled(false);
        watched.notifier->deleteLater();
#ifdef Q_OS_LINUX
        ::close(int(fd));
#endif
    }
}

void ProcessEndWatcher::processEnded(qint64 pid)
{
    forget(pid);
    // While any process is left, the watch goes on. A process watch then ends, and a program watch
    // waits LookAgainAfter for a process started anew.
    if (!m_processes.isEmpty())
        return;
    m_poll.stop();
    if (m_programName.isEmpty())
        finish();
    else
        m_lookAgain.start();
}

void ProcessEndWatcher::poll()
{
    const QList<qint64> pids = m_processes.keys();
    for (const qint64 pid : pids) {
        const auto found = m_processes.constFind(pid);
        // Only polled entries are compared. A start that differs, either -1 once gone or another
        // figure such as 67890 against 12345 when a later process took the id, counts as ended.
        if (found != m_processes.cend() && !found->notifier && ProcessTable::startOf(pid) != found->start)
            processEnded(pid);
    }
}

void ProcessEndWatcher::lookForProgramAgain()
{
    bool any = false;
    for (const qint64 pid : ProcessTable::named(m_programName))
        any = watch(pid) || any;
    if (!any)
        finish();
}

void ProcessEndWatcher::finish()
{
    // stop() runs before the signal, so a slot that starts a new watch is not undone afterwards.
    stop();
    Q_EMIT ended();
}
