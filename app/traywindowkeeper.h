// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

class QWidget;
class TimeSource;

// How Vesperon's main window and its tray icon stand in for each other.
//
// A shown window always keeps its taskbar button, so that every window manager lets the user
// minimise it by its title bar and its keys, and a covered window is found in the taskbar and by
// Alt+Tab. While a tray shows the icon (setInTray), a minimised window leaves the taskbar for the
// tray: it is hidden, and the icon is the way back; put away (putAway) it is hidden at once.
// Without a tray a minimised window keeps its taskbar button: a window hidden in a tray that goes
// away comes back minimised to the taskbar, and a minimised window goes into a tray that comes. The
// window is never lost.
//
// iconClicked() answers the user's click on the tray icon: the window comes to the front whatever
// its state (hidden, minimised or covered), and a window that already is the active one is put away
// instead; so is a window that was active until just before the click (a fifth of a second), for a
// tray whose panel takes the focus when clicked (trayer under JWM). A click within the double-click
// interval of the one before changes nothing, so that a double click, or a tray that passes on both
// clicks of one, brings the window forward. Time comes from the time source handed in.
//
// Wayland tells a client nothing of its window being minimised: there the window keeps its taskbar
// entry, is put away by minimising it and is brought forward by asking the compositor to activate it.
class TrayWindowKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayWindowKeeper)

public:
    explicit TrayWindowKeeper(QWidget *window, TimeSource *time = nullptr, QObject *parent = nullptr);

    bool isInTray() const { return m_inTray; }
    void setInTray(bool inTray);

    // Shown, neither minimised nor hidden in the tray.
    bool isWindowShown() const;
    bool isHiddenInTray() const { return m_hiddenInTray; }

    // Restored when minimised or hidden, raised and activated.
    void bringForward();
    // Hidden in the tray while one shows the icon, else minimised to the taskbar.
    void putAway();
    void iconClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hideInTray();
    void follow();

    QPointer<QWidget> m_window;
    TimeSource *m_time = nullptr;
    bool m_inTray = false;
    bool m_hiddenInTray = false;
    bool m_wayland = false;
    QDateTime m_lastClick;
    // When the window stopped being the active one.
    QDateTime m_lastActive;
};
