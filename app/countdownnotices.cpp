// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdownnotices.h"

#include "deadlinetext.h"

namespace {
const QString AppId = QStringLiteral("org.vesperon.Vesperon");
// The keys tie notification buttons to actionInvoked. A button that means the same thing uses the
// same key in every notification, so "Cancel" disarms from warnings, refusals and records alike.
const QString CancelKey = QStringLiteral("cancel");
const QString PostponeKey = QStringLiteral("postpone");
const QString RetryKey = QStringLiteral("retry");
// Ten minutes, the span that a warning's postpone button adds.
constexpr qint64 PostponeSeconds = 600;

ShutdownPermission::Action permissionActionOf(Countdown::Action action)
{
    // Every action but ShutDown is asked about as a reboot.
    return action == Countdown::Action::ShutDown ? ShutdownPermission::Action::PowerOff
                                                 : ShutdownPermission::Action::Reboot;
}

QString deadlineText(const QDateTime &deadline)
{
    return QStringLiteral("Deadline: ") + DeadlineText::shownText(deadline);
}
} // namespace

CountdownNotices::CountdownNotices(CountdownSurface &surface, const QDBusConnection &sessionBus,
                                   const QDBusConnection &systemBus, QObject *parent)
    : QObject(parent)
    , m_surface(surface)
    , m_notifier(sessionBus, QStringLiteral("Vesperon"), AppId, AppId,
                 QImage(QStringLiteral(":/images/vesperon-64.png")))
    , m_permission(systemBus)
{
    // The surface's signals are the only input besides logind's forecasts and the notification
    // buttons. Everything this class shows follows from these connections.
    connect(&m_surface, &CountdownSurface::armed, this, &CountdownNotices::armed);
    connect(&m_surface, &CountdownSurface::disarmed, this, &CountdownNotices::disarmed);
    connect(&m_surface, &CountdownSurface::warningGiven, this, &CountdownNotices::warningGiven);
    connect(&m_surface, &CountdownSurface::actionStarted, this, &CountdownNotices::actionStarting);
    connect(&m_surface, &CountdownSurface::actionAnswered, this, &CountdownNotices::actionAnswered);
    connect(&m_surface, &CountdownSurface::postponed, this, &CountdownNotices::deadlineMoved);
    connect(&m_permission, &ShutdownPermission::forecast, this, &CountdownNotices::forecastCame);
    connect(&m_notifier, &DesktopNotifier::actionInvoked, this, &CountdownNotices::actionInvoked);
    // A window armed before the notices began (a start with an arming option) is asked about now.
    if (m_surface.isArmed())
        armed(m_surface.action());
}

void CountdownNotices::armed(Countdown::Action action)
{
    // Each arming clears the earlier caution before asking again, since the answer may differ for
    // a new action. A refusal notice from the earlier arming is closed.
    setCaution(QString());
    if (m_shown == Shown::Refusal)
        close();
    // A standing warning stays only if the new arming kept its deadline; deadlineMoved closes it
    // otherwise.
    deadlineMoved();
    // The answer comes later as forecast. forecastCame drops it if the countdown was disarmed, or
    // armed for the other action, in the meantime.
    m_permission.ask(permissionActionOf(action));
}

void CountdownNotices::disarmed()
{
    setCaution(QString());
    close();
}

void CountdownNotices::warningGiven(Countdown::Warning warning)
{
    const bool shutDown = m_surface.action() == Countdown::Action::ShutDown;
    const bool threeMinutes = warning == Countdown::Warning::ThreeMinutes;
    // The deadline and the notification as first shown are kept. deadlineMoved can then tell
    // whether the warning still holds, and forecastCame can add a line to the original text.
    m_warnedDeadline = m_surface.deadline();
    m_warning = {(shutDown ? QStringLiteral("Shut-Down") : QStringLiteral("Restart"))
                     + (threeMinutes ? QStringLiteral(" in 3 minutes") : QStringLiteral(" in 1 minute")),
                 deadlineText(m_warnedDeadline),
                 {{CancelKey, QStringLiteral("Cancel")}, {PostponeKey, QStringLiteral("Postpone 10 minutes")}},
                 threeMinutes ? DesktopNotifier::Urgency::Normal : DesktopNotifier::Urgency::Critical,
                 DesktopNotifier::NoTimeout};
    // The three-minute warning is normal and the one-minute warning critical; neither times out.
    show(Shown::Warning, m_warning);
    // What stands in the way may have changed since arming (a download started, a user logged in).
    m_permission.ask(permissionActionOf(m_surface.action()));
}

void CountdownNotices::actionStarting()
{
    const bool shutDown = m_surface.action() == Countdown::Action::ShutDown;
    show(Shown::ActionStarting,
         {shutDown ? QStringLiteral("Shutting down now") : QStringLiteral("Restarting now"),
          deadlineText(m_surface.deadline()),
          {},
          DesktopNotifier::Urgency::Critical,
          DesktopNotifier::NoTimeout});
}

void CountdownNotices::actionAnswered(bool done, const QString &reason)
{
    // Success is not announced, since the action-starting notice already stands. A refusal shows
    // its reason with the first letter raised, followed by the deadline.
    if (done)
        return;
    const bool shutDown = m_surface.action() == Countdown::Action::ShutDown;
    show(Shown::Refusal,
         {shutDown ? QStringLiteral("Shut down refused") : QStringLiteral("Restart refused"),
          reason.at(0).toUpper() + reason.mid(1) + QStringLiteral(". ") + deadlineText(m_surface.deadline()),
          {{RetryKey, QStringLiteral("Try again")}, {CancelKey, QStringLiteral("Cancel")}},
          DesktopNotifier::Urgency::Critical,
          DesktopNotifier::NoTimeout});
}

void CountdownNotices::deadlineMoved()
{
    // A postpone, or a new arming at another deadline, closes the warning. A new arming at the
    // same deadline keeps it.
    if (m_shown == Shown::Warning && m_surface.deadline() != m_warnedDeadline)
        close();
}

void CountdownNotices::forecastCame(const ShutdownPermission::Forecast &forecast)
{
    // Forecasts for a disarmed countdown, or for the other action, are stale and are ignored.
    if (!m_surface.isArmed() || permissionActionOf(m_surface.action()) != forecast.action)
        return;
    // Example: the reasons "a" and "b" become "a; b". An empty list means nothing stands in the
    // way.
    const QString reason = forecast.reasons.join(QStringLiteral("; "));
    setCaution(reason);
    if (reason.isEmpty()) {
        if (m_shown == Shown::EarlyWord)
            close();
        return;
    }
    const bool shutDown = forecast.action == ShutdownPermission::Action::PowerOff;
    const QString said = shutDown ? QStringLiteral("The system may refuse to shut down")
                                  : QStringLiteral("The system may refuse to restart");
    if (m_shown == Shown::Warning) {
        // Rebuilt from m_warning each time, so a later forecast replaces the added line instead of
        // adding another.
        DesktopNotifier::Notification warning = m_warning;
        warning.body += QLatin1Char('\n') + said + QStringLiteral(": ") + reason + QLatin1Char('.');
        show(Shown::Warning, warning);
        return;
    }
    // Action-starting, record and refusal notices are not replaced by an early word; an earlier
    // early word is.
    if (m_shown != Shown::Nothing && m_shown != Shown::EarlyWord)
        return;
    show(Shown::EarlyWord,
         {said,
          reason.at(0).toUpper() + reason.mid(1)
              + QStringLiteral(". Vesperon will still ask the system at the deadline."),
          {},
          DesktopNotifier::Urgency::Normal});
}

void CountdownNotices::tellRestored(Countdown::Action action, const QDateTime &deadline)
{
    // Takes the wall clock directly to word the planned time relative to now.
    const QDateTime now = QDateTime::currentDateTime();
    show(Shown::Record,
         {action == Countdown::Action::ShutDown ? QStringLiteral("Shut-Down restored")
                                                : QStringLiteral("Restart restored"),
          DeadlineText::plannedText(action, deadline, now)
              + QStringLiteral(" counts down again: Vesperon had ended without disarming it."),
          {{CancelKey, QStringLiteral("Cancel")}},
          DesktopNotifier::Urgency::Normal});
}

void CountdownNotices::tellMissed(Countdown::Action action, const QDateTime &deadline)
{
    show(Shown::Record,
         {action == Countdown::Action::ShutDown ? QStringLiteral("Shut-Down missed") : QStringLiteral("Restart missed"),
          missedText(action, deadline, QDateTime::currentDateTime()),
          {},
          DesktopNotifier::Urgency::Normal});
}

// Static and given now, so the same text can be built for any moment.
QString CountdownNotices::missedText(Countdown::Action action, const QDateTime &deadline, const QDateTime &now)
{
    return DeadlineText::plannedText(action, deadline, now)
        + QStringLiteral(" did not happen: Vesperon was not running");
}

void CountdownNotices::actionInvoked(const QString &key)
{
    // Unknown keys are ignored.
    if (key == CancelKey)
        m_surface.disarm();
    else if (key == RetryKey)
        m_surface.retry();
    else if (key == PostponeKey)
        m_surface.postpone(PostponeSeconds);
}

void CountdownNotices::show(Shown kind, const DesktopNotifier::Notification &notification)
{
    // m_shown tracks what the single notification slot holds, since each show replaces the one
    // before.
    m_shown = kind;
    m_notifier.show(notification);
}

void CountdownNotices::close()
{
    // Nothing is sent when nothing is known to be shown, so repeated disarms close once.
    if (m_shown == Shown::Nothing)
        return;
    m_shown = Shown::Nothing;
    m_notifier.close();
}

void CountdownNotices::setCaution(const QString &reason)
{
    // One caution slot, named "permission", on the surface; empty text clears it.
    if (reason.isEmpty()) {
        m_surface.setCaution(QStringLiteral("permission"), QString());
        return;
    }
    const bool shutDown = m_surface.action() == Countdown::Action::ShutDown;
    m_surface.setCaution(QStringLiteral("permission"),
                         QStringLiteral("the system may refuse to ")
                             + (shutDown ? QStringLiteral("shut down: ") : QStringLiteral("restart: ")) + reason);
}
