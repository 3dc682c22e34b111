// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "countdown.h"
#include "countdownsurface.h"
#include "inihandler.h"
#include "sound.h"

#include <hostedcontrol.h>

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class ImageList;
class Perchlet;
class QRadioButton;
class QTimer;
class SessionBackend;
struct SessionAnswer;
class SoundPlayer;
class TimeSource;
class TrayMenu;
class TrayWindowKeeper;

namespace Ui {
class frmShutdown;
}

// Vesperon's main window. load() runs once before the window is first shown: caption, system
// family, help text, the session-end switches of the command line, the sound setting, and the
// proposed deadline with the disarmed look. The first activation greets the user and puts the
// focus into the time entry; later activations change nothing.
//
// The countdown is armed while "Shut-Down" or "Restart" is selected: the timer ticks twice a
// second and the window does what its Countdown answers: each new second shows the rest under the
// clock and blinks the tray icon, the warnings play three minutes and one minute before, and at the
// deadline ExecuteKillJob plays the final sound and asks for the forced shut down or restart. A
// deadline that lies in the past is refused with a message and disarms.
//
// To a screen reader the label under the clock is "Time left", with the rest it shows as its
// description; a warning ("Warning: 3 minutes left", "Warning: 1 minute left") and the deadline
// ("Deadline reached") become its name, announced by the name change, until the countdown is armed,
// postponed or disarmed again. The pistol takes the focus by Tab after the options and asks its
// question on Enter or Space as on a double-click.
//
// The six session-end actions go to the session backend handed in, which the program chooses
// once at start (the system's own, or a dry run); the window never asks for confirmation. The
// system's answer to the armed action is examined: a refusal is said and can be asked again
// (retry); the answers to the switches' actions at start are not looked at. Time comes from the
// time source handed in.
//
// The rest of the program sees the window through its CountdownSurface only: the window reports
// there what happens to the countdown and answers the requests made there. The window is the one
// writer of what it shows: the text under the clock and the tray icon's picture and tip.
namespace MainWindowTest {
class Access;
}

class frmShutdown : public QMainWindow, private CountdownSurface::Requests
{
    Q_OBJECT
    Q_PROPERTY(qint32 glngWhichWindows32 READ glngWhichWindows32)
    Q_PROPERTY(bool blnSuppressSound READ blnSuppressSound)
    Q_PROPERTY(bool blnNoMessages READ blnNoMessages)

public:
    frmShutdown(SessionBackend &session, SoundPlayer &player, const QString &programFolder, TimeSource *time = nullptr,
                QWidget *parent = nullptr);
    ~frmShutdown() override;

    // The window's load; argumentText is the command line after the program's name.
    void load(const QString &argumentText);

    // The one door through which the rest of the program sees and drives the countdown.
    CountdownSurface &surface() { return m_surface; }

    // The machine woke from sleep: an armed countdown catches up at once.
    void resumedFromSleep();

Q_SIGNALS:
    // The window has been drawn for the first time: what its first picture does not need (such as
    // listening for the machine waking from sleep) starts here. Sent once.
    void firstDrawn();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MainWindowTest::Access;

    // CountdownSurface::Requests: arming, disarming and postponing go through the entries and the
    // options exactly as the user's own choices do.
    QString arm(Countdown::Action action, const QDateTime &deadline) override;
    QString postpone(qint64 seconds) override;
    void disarm() override;
    void activate() override;
    QString retry() override;
    void exit() override { menExit_Click(); }

    // 0 on the Windows 95 family, 1 on the NT family and on every other system.
    qint32 glngWhichWindows32() const { return m_whichWindows32; }
    // True: PlayWave plays nothing.
    bool blnSuppressSound() const { return m_suppressSound; }
    // "/NOMSG" was given: informational boxes stay closed; questions are still asked.
    bool blnNoMessages() const { return m_noMessages; }

    // The two face pictures of the clock: 0 disarmed, 1 armed.
    QImage imgSkull(int index) const;

    // Plays the wave file at path unless sounds are suppressed or the file is missing or empty. A
    // failing player shows its box unless onFailure passes it over (the warnings, the final sound).
    void PlayWave(const QString &path, bool wait, Sound::OnFailure onFailure = Sound::OnFailure::Ask);

    // The session-end actions (SessionBackend::endSession): shut down and restart enable the
    // shutdown privilege first on the NT family.
    void cmdLogoff_Click();
    void cmdForceLogoff_Click();
    void cmdShutdown_Click();
    void cmdForceShutdown_Click();
    void cmdRestart_Click();
    void cmdForceRestart_Click();

    // The countdown tick, run by timTControl: reads the time and the entries once and shows, warns,
    // refuses or carries out as the countdown answers. A tick that comes while one is still being
    // processed (from the nested loop of a message box) is turned away.
    void timTControl_Timer();
    // The armed action: final text and sound, then the forced shut down or restart.
    void ExecuteKillJob();
    // Asks the system for the armed action; its answer comes to actionAnswered.
    void requestArmedAction();
    // A refusal is said under the clock, in the tray icon's tip (through the surface) and on
    // stderr; the countdown stays stopped until it is disarmed, armed again or the request is
    // made again.
    void actionAnswered(Countdown::Action action, const SessionAnswer &answer);
    // The options: 0 arms "Shut-Down", 1 arms "Restart", 2 disarms.
    void optShutdown_Click(int index);
    // The user acted on the tray icon: the window comes to the front, or goes away when it is the
    // active window already (TrayWindowKeeper).
    void SysTray_IconEvent();
    // "&Exit": closes without a question, armed or not.
    void menExit_Click();
    void menInfo_Click();

    void placeControls();
    void firstActivation();
    void loadSoundSetting();
    void menSound_Click();
    void InitDeadline();
    void setUpDisarmedLook();
    void setTimerInterval(int milliseconds);
    void keepTicksInStep();
    void imgPistol_DblClick();
    void writeDeadline(const QDateTime &deadline);
    // The deadline the entries hold; invalid when the date entry holds no date. Where the entries
    // show the wall time of the moment last armed or postponed for, that moment: a wall time that
    // the clocks show twice stays the one that was meant.
    QDateTime deadline() const;
    bool isArmed() const;
    Countdown::Action armedAction() const;
    // The seconds left until the entries' deadline, not less than 0; -1 without a deadline.
    qint64 secondsUntil(const QDateTime &deadline) const;
    void reportArmed();
    void writeTrayTip();
    // mayWrap: the text may take a second line.
    void showRemains(const QString &text, bool mayWrap = false);
    void showCountdown(const QString &text);
    void announce(const QString &name);
    QString soundPath(const QString &name) const;

    std::unique_ptr<Ui::frmShutdown> ui;
    SessionBackend &m_session;
    TimeSource *m_time = nullptr;
    Sound m_sound;
    IniHandler m_ini;
    QString m_programFolder;
    CountdownSurface m_surface;

    QPointer<HostedControl> m_clock;
    QPointer<HostedControl> m_timeEdit;
    QPointer<HostedControl> m_dateEdit;
    ImageList *m_imlTray = nullptr;
    Perchlet *m_sysTray = nullptr;
    TrayWindowKeeper *m_trayKeeper = nullptr;
    TrayMenu *m_trayMenu = nullptr;
    QTimer *m_timer = nullptr;
    // Moves the start of timTControl so that its ticks fall just after the time source's seconds.
    QTimer *m_stepTimer = nullptr;
    std::array<QRadioButton *, 3> m_optShutdown{};

    qint32 m_whichWindows32 = 0;
    bool m_suppressSound = false;
    bool m_noMessages = false;
    bool m_activated = false;
    bool m_drawn = false;

    Countdown m_countdown;
    bool m_inTimer = false;
    // The moment last armed or postponed for, to the second.
    QDateTime m_chosenDeadline;
    // The armed action was asked for and has not been answered yet.
    bool m_requesting = false;
    // The rest as the countdown last said it, before what the countdown waits for is added.
    QString m_countdownText;
    // The height of the label under the clock for one line.
    int m_remainsHeight = 0;

    bool m_closeWithoutQuestion = false;
};
