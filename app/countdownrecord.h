// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"
#include "startoptions.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CountdownSurface;

// The armed countdown kept in a small file, so that it outlives a Vesperon that was killed, crashed
// or lost its power: written whenever the countdown is armed or its deadline moves, removed when
// it is disarmed and when Vesperon ends deliberately (the window reports that as disarmed).
//
// The file is "$XDG_STATE_HOME/vesperon/countdown" (~/.local/state when XDG_STATE_HOME is not
// set), "countdown-dry-run" for a dry run, so that a rehearsal never arms the real thing. It holds
// three lines, written atomically, and what else the countdown keeps, one optional line each:
//
//   Vesperon countdown 1
//   action=shutdown               (or restart)
//   deadline=2026-12-24T23:30:00+01:00
//   condition=program ffmpeg      (or "process 4242", "idle 1800": what the countdown waits for)
//   condition-met=yes             (the condition was met; the deadline is the one it moved to)
//   daily=shutdown 23:30          (the daily schedule)
//   daily-skipped=2026-12-24      (its occurrences skipped up to that date)
//
// The deadline carries its offset from UTC, so that the moment meant survives a change of the
// clocks. Lines that are not understood are passed over, so that an older Vesperon reads the
// countdown of a newer one. A file whose first three lines are not these is no record.
class CountdownRecord final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountdownRecord)

public:
    struct Entry
    {
        Entry() = default;
        Entry(Countdown::Action action, const QDateTime &deadline)
            : action(action)
            , deadline(deadline)
        {
        }

        Countdown::Action action = Countdown::Action::ShutDown;
        QDateTime deadline;
        StartOptions::Condition condition; // Kind::None: none
        bool conditionMet = false;
        // The daily schedule; an invalid time: none.
        Countdown::Action dailyAction = Countdown::Action::ShutDown;
        QTime dailyTime;
        QDate dailySkippedThrough;
    };
    // What else the countdown keeps, asked for each time the record is written.
    using Extras = std::function<void(Entry &)>;

    explicit CountdownRecord(const QString &filePath, QObject *parent = nullptr);

    // Where the record of this user lives; dryRun: the rehearsal's own file.
    static QString defaultPath(bool dryRun);

    QString filePath() const { return m_filePath; }
    std::optional<Entry> read() const;
    // False when the file could not be written; the old one then stands as it was.
    bool write(const Entry &entry);
    void clear();

    // Keeps the record as the countdown behind surface goes; extras fill in what else it keeps.
    void follow(CountdownSurface &surface, Extras extras = {});
    // Writes the record again while surface is armed: what else the countdown keeps has changed.
    void update();

private:
    QString m_filePath;
    CountdownSurface *m_surface = nullptr;
    Extras m_extras;
};
