// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class CountdownSurface;
class QAction;
class QMenu;

// The context menu of Vesperon's tray icon: the window and its countdown within reach without the
// window.
//
//     Show the window | Hide the window    brings the window forward | puts it away
//     Not armed | Shut-Down in 01:20:00    the armed state and the time left, not an action
//     Postpone 10 minutes                  while counting down: the deadline ten minutes later
//     Cancel the countdown                 while armed: disarms, as "Leave him alive" does
//     Try again                            only once the system refused the armed action: asks again
//     Shut down when a program ends...     a list of this user's programs (ProcessChooser); the one
//                                          chosen ends the countdown early (surface's askArmWhenEnds)
//     Skip the next daily shut down        while a daily schedule is set: that occurrence only
//     Cancel the daily shut down           while a daily schedule is set: the schedule
//     ----
//     Exit                                 ends Vesperon without a question, as "&Exit" does
//
// The daily items name the schedule's action ("Skip the next daily restart"). Once the armed
// action has started, the state reads "Shutting down now" or "Restarting now", and once the system
// refused it "Shut down refused: <reason>" or "Restart refused: <reason>".
// The countdown is followed and asked through the surface; the window is shown through the
// surface's activate and put away through the function handed in. The texts are
// brought up to date when the menu opens and, while it is open, with each second of the
// countdown, and whenever the countdown is armed, postponed or disarmed.
class TrayMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayMenu)

public:
    struct Window
    {
        // Shown, neither minimised nor hidden.
        std::function<bool()> isShown;
        std::function<void()> putAway;
    };

    TrayMenu(CountdownSurface &surface, Window window, QObject *parent = nullptr);
    ~TrayMenu() override;

    QMenu *menu() const { return m_menu.get(); }

private:
    void update();

    CountdownSurface &m_surface;
    Window m_window;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_showWindow = nullptr;
    QAction *m_state = nullptr;
    QAction *m_postpone = nullptr;
    QAction *m_cancel = nullptr;
    QAction *m_retry = nullptr;
    QAction *m_whenEnds = nullptr;
    QAction *m_skipDaily = nullptr;
    QAction *m_cancelDaily = nullptr;
    bool m_open = false;
    bool m_actionStarted = false;
};
