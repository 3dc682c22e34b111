// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// The XDG autostart entry through which a daily schedule outlives the session: while a daily shut
// down or restart is set, Vesperon keeps "$XDG_CONFIG_HOME/autostart/org.vesperon.Vesperon-daily.desktop"
// (~/.config when XDG_CONFIG_HOME is not set), which starts Vesperon at the next login with the
// schedule's option ("--daily-shutdown 23:30"), and removes it when the schedule is cancelled. A dry
// run keeps "org.vesperon.Vesperon-daily-dry-run.desktop", whose Vesperon starts as a dry run again,
// so that a rehearsal never sets up the real thing.
//
// Only that one file of the folder is ever written or removed: it is written whole through a
// temporary file beside it (QSaveFile), and a symbolic link found at its name is replaced, never
// followed. Besides the keys of a desktop entry it holds "X-Vesperon-Daily=shutdown 23:30" and,
// while an evening is skipped, "X-Vesperon-Daily-Skipped=2026-12-13", which read() gives back: a
// login on a skipped evening does not arm it again.
class AutostartEntry final
{
public:
    using Action = Countdown::Action;

    struct Schedule
    {
        Action action = Action::ShutDown;
        QTime time; // to the minute
        // The last date whose occurrence is skipped (DailySchedule::skippedThrough); invalid: none.
        QDate skippedThrough;
    };

    AutostartEntry(const QString &filePath, bool dryRun);
    // The entry of this user, as above.
    static AutostartEntry ofThisUser(bool dryRun);

    QString filePath() const { return m_filePath; }
    bool isDryRun() const { return m_dryRun; }

    // Writes the entry that starts program (an absolute path) with the schedule at login. False when
    // it could not be written, or the path holds a line break or a percent sign (which GLib's
    // launcher, that of GNOME and Xfce, does not find again); the entry before then stands.
    bool write(const Schedule &schedule, const QString &program);
    // The schedule of the entry there; nothing when there is none or the file is not such an entry.
    std::optional<Schedule> read() const;
    // True when no entry remains.
    bool remove();

    // What write() writes.
    QByteArray contents(const Schedule &schedule, const QString &program) const;

private:
    QString m_filePath;
    bool m_dryRun = false;
};
