// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// Tells once when a process has ended: one process by its id, or every process of this user with a
// program name (ProcessTable says which processes have a name).
//
// A program name has ended when every process of it that was seen has ended and, a second after the
// last one ended, no process of this user with that name runs: a script that starts the program
// again at once, or a program that runs several processes one after another, keeps the watch going.
// At least one process with the name must run when watching starts.
//
// A process id or a name with no running process when watching starts is reported as such, never
// as ended: nobody saw it end, and the caller asks the user. A process that has ended but that its
// parent has not yet collected (a zombie) has ended.
//
// On Linux the kernel tells the end of each process through a pidfd (pidfd_open, Linux 5.3 and
// later) that a QSocketNotifier listens to; where the kernel has no pidfd, /proc is looked at once a
// second, and a process id that a later process has taken counts as ended. ended() is emitted once
// per watch, from the event loop. On other systems nothing can be watched yet.
class ProcessEndWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessEndWatcher)

public:
    enum class Method {
        Best,       // a pidfd where the kernel has it, else polling
        ProcPolling // /proc once a second
    };
    enum class Start {
        Watching,
        NoSuchProcess, // nothing with that id or name runs; nothing is watched
        Unsupported    // no way to watch processes on this system
    };

    explicit ProcessEndWatcher(QObject *parent = nullptr);
    explicit ProcessEndWatcher(Method method, QObject *parent = nullptr);
    ~ProcessEndWatcher() override;

    // Each start ends the watch before it.
    Start watchProcess(qint64 pid);
    Start watchProgram(const QString &name);
    void stop();

    bool isWatching() const { return m_watching; }
    // The process id or the program name watched; 0 or empty for the other kind.
    qint64 pid() const { return m_pid; }
    QString programName() const { return m_programName; }
    // The processes still watched.
    QList<qint64> watchedPids() const { return m_processes.keys(); }

Q_SIGNALS:
    void ended();

private:
    struct Watched
    {
        qint64 start = -1;
        QSocketNotifier *notifier = nullptr;
    };

    bool watch(qint64 pid);
    void forget(qint64 pid);
    void processEnded(qint64 pid);
    void poll();
    void lookForProgramAgain();
    void finish();

    Method m_method = Method::Best;
    bool m_watching = false;
    qint64 m_pid = 0;
    QString m_programName;
    QHash<qint64, Watched> m_processes;
    QTimer m_poll;
    QTimer m_lookAgain;
};
