// SPDX-License-Identifier: GPL-3.0-or-later
#include "traywindowkeeper.h"

#include <timesource.h>

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

namespace {
// How long before a click the window may have lost the focus to the click itself (milliseconds).
constexpr qint64 JustBefore = 200;
} // namespace

TrayWindowKeeper::TrayWindowKeeper(QWidget *window, TimeSource *time, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_time(time ? time : TimeSource::system())
    , m_wayland(QGuiApplication::platformName() == QLatin1String("wayland"))
{
    m_window->installEventFilter(this);
}

void TrayWindowKeeper::setInTray(bool inTray)
{
    if (inTray == m_inTray)
        return;
    m_inTray = inTray;
    follow();
}

bool TrayWindowKeeper::isWindowShown() const
{
    return m_window && m_window->isVisible() && !(m_window->windowState() & Qt::WindowMinimized);
}

void TrayWindowKeeper::bringForward()
{
    if (!m_window)
        return;
    m_hiddenInTray = false;
    if (m_window->windowState() & Qt::WindowMinimized)
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayWindowKeeper::putAway()
{
    if (!isWindowShown())
        return;
    // Hidden at once: a minimising asked of the window manager would still be under way.
    if (m_inTray && !m_wayland)
        hideInTray();
    else
        m_window->showMinimized();
}

void TrayWindowKeeper::iconClicked()
{
    const QDateTime now = m_time->currentDateTime();
    const bool sameClick =
        m_lastClick.isValid() && m_lastClick.msecsTo(now) < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    m_lastClick = now;
    if (sameClick)
        return;
    // A tray whose panel takes the focus when clicked has just made the window inactive.
    const bool active =
        m_window->isActiveWindow() || (m_lastActive.isValid() && m_lastActive.msecsTo(now) < JustBefore);
    if (isWindowShown() && active)
        putAway();
    else
        bringForward();
}

bool TrayWindowKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        // Hidden once Qt has taken in the new state, not in the middle of it.
        QMetaObject::invokeMethod(this, &TrayWindowKeeper::follow, Qt::QueuedConnection);
    if (watched == m_window && event->type() == QEvent::Show)
        m_hiddenInTray = false;
    if (watched == m_window && event->type() == QEvent::ActivationChange && !m_window->isActiveWindow())
        m_lastActive = m_time->currentDateTime();
    return QObject::eventFilter(watched, event);
}

void TrayWindowKeeper::hideInTray()
{
    m_hiddenInTray = true;
    m_window->hide();
}

void TrayWindowKeeper::follow()
{
    if (!m_window || m_wayland)
        return;
    const bool minimised = m_window->windowState() & Qt::WindowMinimized;
    if (m_inTray && minimised && m_window->isVisible()) {
        hideInTray();
    } else if (!m_inTray && m_hiddenInTray) {
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
        m_window->show();
    }
}
