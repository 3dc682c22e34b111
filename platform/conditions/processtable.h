// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// The running processes as Vesperon's conditions see them, read from /proc on Linux.
//
// A process is this user's when its real user id is the one Vesperon runs with. Its program name
// is what the kernel keeps as its command name (/proc/PID/comm, at most 15 characters), or the
// file name of its program (/proc/PID/exe) when the command name is that name cut short. A process
// is named "ffmpeg" when its command name, the file name of its program or the file name of its
// first argument (argv[0]) is "ffmpeg", so that a long name cut to 15 characters by the kernel and
// a program started under another name are found as well.
//
// A process that has ended but that its parent has not yet collected (a zombie) no longer runs.
// On other systems than Linux there is no table yet: nothing runs and nothing is named.
class ProcessTable final
{
public:
    struct Process
    {
        qint64 pid = 0;
        QString name;
    };

    // This user's running processes, by process id.
    static QList<Process> ofThisUser();
    // The ids of this user's running processes named name.
    static QList<qint64> named(const QString &name);
    // Whether a process of any user with this id runs.
    static bool isRunning(qint64 pid);
    // When the running process pid began, in the kernel's clock ticks since the machine started;
    // -1 when it does not run. A process id used again by a later process gives another start.
    static qint64 startOf(qint64 pid);
};
