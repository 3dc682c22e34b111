// SPDX-License-Identifier: GPL-3.0-or-later
#include "traymenu.h"

#include "countdownmath.h"
#include "countdownsurface.h"
#include "processchooser.h"

#include <QMenu>

namespace {
// Ten minutes in seconds, matching the "Postpone 10 minutes" label; each click hands it to the
// surface's postpone.
constexpr qint64 PostponeSeconds = 600;
}

// Builds the items in the order they appear in the menu, wires them and the surface's signals to
// update, and calls update once so the texts are filled before the menu first opens.
TrayMenu::TrayMenu(CountdownSurface &surface, Window window, QObject *parent)
    : QObject(parent)
    , m_surface(surface)
    , m_window(std::move(window))
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    // Starts with no text because update chooses between "Show" and "Hide". Clicking toggles: a
    // shown window is put away through the function handed in, otherwise the surface brings it
    // forward.
    m_showWindow = m_menu->addAction(QString(), this, [this] {
        if (m_window.isShown())
            m_window.putAway();
        else
            m_surface.activate();
    });
    m_showWindow->setObjectName(QStringLiteral("showWindow"));
    m_state = m_menu->addAction(QString());
    m_state->setObjectName(QStringLiteral("armedState"));
    // Disabled because it only reports the state; update writes its text.
    m_state->setEnabled(false);
    m_postpone =
        m_menu->addAction(QStringLiteral("Postpone 10 minutes"), this, [this] { m_surface.postpone(PostponeSeconds); });
    m_postpone->setObjectName(QStringLiteral("postpone"));
    m_cancel = m_menu->addAction(QStringLiteral("Cancel the countdown"), this, [this] { m_surface.disarm(); });
    m_cancel->setObjectName(QStringLiteral("cancelCountdown"));
    m_retry = m_menu->addAction(QStringLiteral("Try again"), this, [this] { m_surface.retry(); });
    m_retry->setObjectName(QStringLiteral("retry"));
    m_whenEnds = m_menu->addAction(QStringLiteral("Shut down when a program ends..."), this, [this] {
        // The chooser has no parent, so WA_DeleteOnClose is what frees it once closed; show()
        // keeps it non-modal, so the menu handler returns at once.
        auto *chooser = new ProcessChooser;
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        connect(chooser, &QDialog::accepted, this, [this, chooser] {
            // A pid of 0 is skipped, so accepting the dialog with that value asks the surface for
            // nothing.
            if (const qint64 pid = chooser->chosenPid())
                m_surface.askArmWhenEnds(pid);
        });
        chooser->show();
    });
    m_whenEnds->setObjectName(QStringLiteral("whenProgramEnds"));
    // Left empty here, like the next item, because the text depends on the daily schedule's
    // action, which update reads.
    m_skipDaily = m_menu->addAction(QString(), this, [this] { m_surface.askSkipDaily(); });
    m_skipDaily->setObjectName(QStringLiteral("skipDaily"));
    m_cancelDaily = m_menu->addAction(QString(), this, [this] { m_surface.askCancelDaily(); });
    m_cancelDaily->setObjectName(QStringLiteral("cancelDaily"));
    m_menu->addSeparator();
    QAction *exit = m_menu->addAction(QStringLiteral("Exit"), this, [this] { m_surface.exit(); });
    exit->setObjectName(QStringLiteral("exit"));

    // m_open is only true between aboutToShow and aboutToHide, which lets the tick handler skip
    // work while the menu is closed.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        m_open = true;
        update();
    });
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] { m_open = false; });
    connect(&m_surface, &CountdownSurface::armed, this, [this] {
        // Arming and disarming both clear the started flag, so a fresh countdown shows its time
        // left again rather than "Shutting down now".
        m_actionStarted = false;
        update();
    });
    connect(&m_surface, &CountdownSurface::disarmed, this, [this] {
        m_actionStarted = false;
        update();
    });
    connect(&m_surface, &CountdownSurface::actionStarted, this, [this] {
        m_actionStarted = true;
        update();
    });
    connect(&m_surface, &CountdownSurface::postponed, this, &TrayMenu::update);
    connect(&m_surface, &CountdownSurface::actionAnswered, this, &TrayMenu::update);
    connect(&m_surface, &CountdownSurface::dailyChanged, this, &TrayMenu::update);
    // Ticks refresh the texts only while the menu is open; opening it refreshes them anyway.
    connect(&m_surface, &CountdownSurface::ticked, this, [this] {
        if (m_open)
            update();
    });
    update();
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::update()
{
    m_showWindow->setText(m_window.isShown() ? QStringLiteral("Hide the window") : QStringLiteral("Show the window"));
    const bool armed = m_surface.isArmed();
    const bool shutDown = m_surface.action() == CountdownSurface::Action::ShutDown;
    const QString refusal = m_surface.refusal();
    // The first matching case wins: not armed, then a refusal, then a started action, then the
    // time left. A negative remaining is clamped to 0, so -5 shows as zero time left.
    if (!armed)
        m_state->setText(QStringLiteral("Not armed"));
    else if (!refusal.isEmpty())
        m_state->setText((shutDown ? QStringLiteral("Shut down refused: ") : QStringLiteral("Restart refused: "))
                         + refusal);
    else if (m_actionStarted)
        m_state->setText(shutDown ? QStringLiteral("Shutting down now") : QStringLiteral("Restarting now"));
    else
        m_state->setText((shutDown ? QStringLiteral("Shut-Down in ") : QStringLiteral("Restart in "))
                         + CountdownMath::FormatRemaining(qint32(qMax<qint64>(0, m_surface.remaining()))));
    // Postponing stops once the action has started, but cancelling stays possible for as long as
    // the countdown is armed.
    m_postpone->setEnabled(armed && !m_actionStarted);
    m_cancel->setEnabled(armed);
    m_retry->setVisible(armed && !refusal.isEmpty());
    const QString daily = m_surface.daily();
    // Any daily value starting with "restart" reads "restart"; every other value reads "shut
    // down". An empty value hides both daily items instead.
    const QString dailyAction =
        daily.startsWith(QStringLiteral("restart")) ? QStringLiteral("restart") : QStringLiteral("shut down");
    m_skipDaily->setText(QStringLiteral("Skip the next daily ") + dailyAction);
    m_cancelDaily->setText(QStringLiteral("Cancel the daily ") + dailyAction);
    m_skipDaily->setVisible(!daily.isEmpty());
    m_cancelDaily->setVisible(!daily.isEmpty());
}
