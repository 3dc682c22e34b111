// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "idlesource.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

// Tells when this desktop session has been idle (no keyboard or mouse input) for a time the caller
// gives, from the desktop's own figure (IdleSource).
//
// Without a source (a Wayland desktop with neither GNOME's idle monitor nor a screen saver that
// tells its idle time) the monitor is not available(): it watches nothing, and Vesperon refuses an
// idle condition with unavailableText().
//
// While it watches, it reads the figure no more often than the threshold needs: since the idle time
// grows no faster than the clock, the next reading comes when the threshold could first be reached
// (threshold minus the idle time read), at least a second and at most longestWait() later. Once the
// threshold is reached it emits idleFor() and reads every three seconds (or longestWait(), when
// shorter) to tell activeAgain() when input came: when the idle time read is shorter than the last
// one plus the time since, by more than a second and a half (a figure in whole seconds, the time a
// call takes). The threshold is then due again, and reached again, in full; a threshold of less
// than two seconds may miss input. A reading that fails (the X server or the service went away) is tried again after
// longestWait(). Signals come from the event loop, never from start().
class IdleMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IdleMonitor)

public:
    // source may be null: the monitor is then not available().
    explicit IdleMonitor(std::unique_ptr<IdleSource> source, QObject *parent = nullptr);
    ~IdleMonitor() override;

    bool available() const { return bool(m_source); }
    // The source's name for the user; empty when not available.
    QString sourceName() const;
    // Why an idle condition cannot be set here.
    static QString unavailableText();

    // The idle time now, in milliseconds; nothing when not available or the reading fails.
    std::optional<qint64> idleMilliseconds() const;

    // Watches for thresholdMs of idle time (more than 0); false, and nothing watched, when not
    // available. A new start replaces the watch before it.
    bool start(qint64 thresholdMs);
    void stop();
    bool isWatching() const { return m_threshold > 0; }
    qint64 threshold() const { return m_threshold; }
    // Whether the threshold has been reached and no input has come since.
    bool isIdle() const { return m_reached; }

    // The longest time between two readings; 60 seconds unless set.
    int longestWait() const { return m_longestWait; }
    void setLongestWait(int milliseconds);

Q_SIGNALS:
    // The session has been idle for the threshold: milliseconds is the idle time read.
    void idleFor(qint64 milliseconds);
    // Input came after idleFor().
    void activeAgain();

private:
    void read();
    void waitFor(qint64 milliseconds);

    std::unique_ptr<IdleSource> m_source;
    QTimer m_timer;
    qint64 m_threshold = 0;
    qint64 m_lastIdle = -1;
    QElapsedTimer m_sinceReading;
    bool m_reached = false;
    int m_longestWait = 60000;
};
