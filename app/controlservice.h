// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <optional>

class CountdownCondition;
class CountdownSurface;
class DailyKeeper;

// Vesperon on the session bus: the object /org/vesperon/Vesperon with the freedesktop
// org.freedesktop.Application interface (Activate brings the window forward; ActivateAction
// "cancel" disarms and "postpone" moves the deadline, by its parameter in seconds or by ten
// minutes) and the control interface org.vesperon.Vesperon1 (Arm, Disarm, Postpone; the
// properties Armed, Action, Deadline and Remaining, announced with PropertiesChanged when they
// change; with what the countdown waits for and the daily schedule attached, also ArmWhenEnds,
// ArmWhenIdle, SetDaily, SkipNext and CancelDaily and the properties Condition and Daily). Everything goes through the
// countdown's surface, as the user's own choices do.
class ControlService final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(bool Armed READ armed)
    Q_PROPERTY(QString Action READ action)
    Q_PROPERTY(QString Deadline READ deadline)
    Q_PROPERTY(qlonglong Remaining READ remaining)
    Q_PROPERTY(QString Refusal READ refusal)
    Q_PROPERTY(QString Backstop READ backstop)
    Q_PROPERTY(QString Condition READ condition)
    Q_PROPERTY(QString Daily READ daily)

public:
    explicit ControlService(CountdownSurface &surface, QObject *parent = nullptr);

    // Exports the object on bus. The caller owns the service name.
    bool exportOn(const QDBusConnection &bus);
    // What the countdown waits for and the daily schedule (ArmWhenEnds, ArmWhenIdle, SetDaily,
    // SkipNext, CancelDaily; the properties Condition and Daily): without them those methods are
    // refused and the properties stay empty.
    void attach(CountdownCondition &condition, DailyKeeper &daily);

    bool armed() const;
    QString action() const;
    QString deadline() const;
    qlonglong remaining() const;
    QString refusal() const;
    QString backstop() const;
    QString condition() const;
    QString daily() const;

public Q_SLOTS:
    void Arm(const QString &action, const QString &deadline);
    void Disarm();
    void Postpone(uint seconds);
    void Retry();
    void ArmWhenEnds(const QString &action, const QString &process, const QString &latest);
    void ArmWhenIdle(const QString &action, qlonglong idleSeconds, const QString &latest);
    void SetDaily(const QString &action, const QString &time);
    void SkipNext();
    void CancelDaily();

    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

private:
    QVariantMap properties() const;
    void announceChanges();
    void failWith(const QString &errorName, const QString &text);
    std::optional<Countdown::Action> actionOf(const QString &action);
    // The latest moment given, or one hour ahead for ""; invalid (and failed) when unreadable.
    QDateTime latestOf(const QString &latest);

    CountdownSurface &m_surface;
    CountdownCondition *m_condition = nullptr;
    DailyKeeper *m_daily = nullptr;
    QDBusConnection m_bus{QString()};
    QVariantMap m_announced;
};
