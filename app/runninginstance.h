// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "startoptions.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>

class QTextStream;
class ApplicationProxy;
class ControlProxy;

// The Vesperon that already runs in this desktop session, reached over the session bus by its
// name org.vesperon.Vesperon through proxies made from the same introspection data as the
// service. Calls never start a Vesperon through D-Bus activation: a request for a Vesperon that
// does not run fails instead.
class RunningInstance final
{
public:
    static inline const QString ServiceName = QStringLiteral("org.vesperon.Vesperon");
    static inline const QString ObjectPath = QStringLiteral("/org/vesperon/Vesperon");
    static inline const QString ControlInterface = QStringLiteral("org.vesperon.Vesperon1");

    struct Status
    {
        bool armed = false;
        QString action; // "shutdown", "restart", or empty
        QDateTime deadline;
        qint64 remaining = -1;
        QString refusal;   // why the system refused the armed action, or empty
        QString backstop;  // the backstop logind holds ("a shut down at ..."), or empty
        QString condition; // what the countdown also waits for ("when ffmpeg ends", "met: ..."), or empty
    };

    explicit RunningInstance(const QDBusConnection &bus);
    ~RunningInstance();
    Q_DISABLE_COPY_MOVE(RunningInstance)

    // Another process owns the name.
    bool isRunning() const;

    // Each returns an empty text on success, else one line that says what failed.
    QString activate(const QVariantMap &platformData);
    QString arm(StartOptions::Action action, const QDateTime &deadline);
    QString disarm();
    QString postpone(qint64 seconds);
    QString retry();
    // Arms as the start's options ask: with their condition or daily schedule, else as arm().
    QString armAsGiven(const StartOptions &options);
    // Skips the daily schedule's next occurrence, or cancels the schedule.
    QString changeDaily(StartOptions::DailyChange change);
    QString status(Status *status);
    // The line --status prints: "disarmed", or "shutdown at 2026-12-10 23:30:00, 01:20:00 left",
    // ", refused: <reason>" in place of the time left, " or when ffmpeg ends" (" (met: when ffmpeg
    // ends)" once met) while a condition stands, and ", logind's backstop: a shut down at
    // 2026-12-10 23:35:00" when one is held.
    static QString statusText(const Status &status);

    // Carries out a start's request against the running Vesperon: prints what --status asks for
    // to out and any failure to err, and returns the exit code (0 done; 1 --status while
    // disarmed; 2 failed, also when no Vesperon runs).
    int carryOut(const StartOptions &options, QTextStream &out, QTextStream &err);

    // What a launcher hands over so that the running Vesperon may raise its window: the startup
    // notification id and the activation token of this start, when it has them.
    static QVariantMap platformDataOfThisStart();

private:
    QDBusConnection m_bus;
    std::unique_ptr<ApplicationProxy> m_application;
    std::unique_ptr<ControlProxy> m_control;
};
