// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"

#include <QDateTime>
#include <QMap>
#include <QObject>

// The armed countdown as the rest of Vesperon sees it: the one door into the main window.
//
// The window reports through it what happened to its countdown: armed (with the action and the
// deadline), postponed, disarmed, each processed tick with the seconds left, a warning that fell
// due, the armed action started. The program's other parts (the control interface, the notices
// outside the window, the tray menu) listen to its signals and ask through its requests, never
// reaching into the window, and their tests drive the same door with requests of their own.
//
// The state it holds (armed, action, deadline, remaining, the system's refusal of the armed action)
// is what the window reported last.
// A caution is a short word that a listener wants the user to see beside the title in the tray
// icon's tip (the system may refuse, say); each listener keeps its own, and the window, the one
// writer of that tip, shows them all.
class CountdownSurface final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountdownSurface)

public:
    using Action = Countdown::Action;
    using Warning = Countdown::Warning;

    // What the window does when asked. arm and postpone return an empty text when done, else one
    // line that says why nothing changed.
    class Requests
    {
    public:
        virtual ~Requests() = default;
        virtual QString arm(Action action, const QDateTime &deadline) = 0;
        virtual QString postpone(qint64 seconds) = 0;
        virtual void disarm() = 0;
        // Brings the window forward: restored when minimised, raised and activated.
        virtual void activate() = 0;
        // Ends Vesperon as "&Exit" does: without a question, armed or not.
        virtual void exit() = 0;
        // Asks the system once more for the armed action that it refused; empty when asked, else
        // one line that says why not (nothing was refused).
        virtual QString retry() = 0;
    };

    explicit CountdownSurface(QObject *parent = nullptr);

    // The window answers the requests; without it every request is refused.
    void setRequests(Requests *requests) { m_requests = requests; }

    QString arm(Action action, const QDateTime &deadline);
    QString postpone(qint64 seconds);
    void disarm();
    void activate();
    QString retry();
    void exit();

    bool isArmed() const { return m_armed; }
    // The armed action; meaningful while armed.
    Action action() const { return m_action; }
    // The armed deadline, to the second; invalid while disarmed.
    QDateTime deadline() const { return m_armed ? m_deadline : QDateTime(); }
    // The seconds left as last counted; -1 while disarmed.
    qint64 remaining() const { return m_armed ? m_remaining : -1; }

    // Why the system refused the armed action, in words; empty unless the last answer was a no.
    QString refusal() const { return m_armed ? m_refusal : QString(); }

    // The cautions of all listeners that gave one, joined by "; ".
    QString caution() const;
    // A listener's caution, by its own key; an empty text takes it back.
    void setCaution(const QString &key, const QString &caution);

    // What the armed countdown waits for besides its deadline, as the text under the clock says it:
    // while waiting, a few words that follow the rest ("or when ffmpeg ends"); once met, a note
    // that the window shows in place of the rest ("ffmpeg has ended: shutting down in 1 minute").
    // Empty when there is nothing to say. The listener that watches the condition sets both.
    QString waitingFor() const { return m_waitingFor; }
    void setWaitingFor(const QString &waitingFor);
    QString conditionNote() const { return m_conditionNote; }
    void setConditionNote(const QString &note);

    // The daily schedule as its keeper says it ("shutdown 23:30"); empty when none is set.
    QString daily() const { return m_daily; }
    void setDaily(const QString &daily);
    // Asks the daily schedule's keeper to skip its next occurrence, or to cancel the schedule; asks
    // the condition's watcher to arm until a process ends (by its id), at the latest at the armed
    // deadline, or an hour ahead while disarmed. Where the tray icon's menu offers them.
    void askSkipDaily() { Q_EMIT skipDailyAsked(); }
    void askCancelDaily() { Q_EMIT cancelDailyAsked(); }
    void askArmWhenEnds(qint64 pid) { Q_EMIT armWhenEndsAsked(pid); }

    // The shut down that logind holds for Vesperon as a backstop, described ("a shut down at
    // 2026-12-24 23:35:00"); empty when none is held.
    QString backstop() const { return m_backstop; }
    void setBackstop(const QString &backstop);

    // The window's reports.
    void reportArmed(Action action, const QDateTime &deadline, qint64 remaining);
    void reportPostponed(const QDateTime &deadline, qint64 remaining);
    void reportDisarmed();
    void reportTick(qint64 remaining);
    void reportWarning(Warning warning);
    void reportActionStarted();
    // The system's answer to the armed action: done, or refused for reason.
    void reportActionAnswered(bool done, const QString &reason);

Q_SIGNALS:
    // Armed for action, or armed again (also for the other action or a new deadline).
    void armed(Countdown::Action action, const QDateTime &deadline);
    void postponed(const QDateTime &deadline);
    void disarmed();
    // A processed second of the armed countdown.
    void ticked(qint64 remaining);
    // A warning fell due; sent before its sound, which may hold the window up while it plays.
    void warningGiven(Countdown::Warning warning);
    // The armed action has begun, before the final sound and the request.
    void actionStarted(Countdown::Action action);
    // The system answered the armed action: done, or refused for reason (in words).
    void actionAnswered(bool done, const QString &reason);
    // Armed, the action, the deadline, the seconds left or the refusal changed.
    void changed();
    void cautionChanged(const QString &caution);
    // waitingFor() or conditionNote() changed.
    void waitingForChanged();
    void dailyChanged(const QString &daily);
    void skipDailyAsked();
    void cancelDailyAsked();
    void armWhenEndsAsked(qint64 pid);

private:
    Requests *m_requests = nullptr;
    bool m_armed = false;
    Action m_action = Action::ShutDown;
    QDateTime m_deadline;
    qint64 m_remaining = -1;
    QString m_refusal;
    QMap<QString, QString> m_cautions;
    QString m_backstop;
    QString m_waitingFor;
    QString m_conditionNote;
    QString m_daily;
};
