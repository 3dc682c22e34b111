// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmshutdown.h"
#include "ui_frmshutdown.h"

#include "appresources.h"
#include "commandline.h"
#include "countdownmath.h"
#include "deadlinetext.h"
#include "fontfallbacks.h"
#include "frmsplash.h"
#include "pixelfile.h"
#include "traymenu.h"
#include "traywindowkeeper.h"

#include <dateedit.h>
#include <hostedcontrol.h>
#include <imagelist.h>
#include <messageboxhook.h>
#include <perchlet.h>
#include <placeholderloader.h>
#include <sessionanswer.h>
#include <sessionbackend.h>
#include <spanfield.h>
#include <tamselclock.h>
#include <timesource.h>
#include <valuerules.h>

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
const QString Title = QStringLiteral("The Vesperon");
const QString RemainsName = QStringLiteral("Time left");
using CountdownMath::FirstTickDelay;
using CountdownMath::TickInterval;
} // namespace

frmShutdown::frmShutdown(SessionBackend &session, SoundPlayer &player, const QString &programFolder, TimeSource *time,
                         QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::frmShutdown>())
    , m_session(session)
    , m_time(time ? time : TimeSource::system())
    , m_sound(player, this)
    , m_ini(programFolder)
    , m_programFolder(programFolder)
{
    m_surface.setRequests(this);
    connect(&m_surface, &CountdownSurface::cautionChanged, this, &frmShutdown::writeTrayTip);
    connect(&m_surface, &CountdownSurface::changed, this, &frmShutdown::writeTrayTip);
    connect(&m_surface, &CountdownSurface::waitingForChanged, this, [this] {
        if (m_timer->isActive() && !m_countdownText.isEmpty())
            showCountdown(m_countdownText);
    });
    AppResources::ensureLoaded();
    FontFallbacks::install();
    ui->setupUi(this);
    m_remainsHeight = ui->lblRemains->height();
    placeControls();

    connect(ui->menSound, &QAction::triggered, this, &frmShutdown::menSound_Click);
    connect(ui->menInfo, &QAction::triggered, this, &frmShutdown::menInfo_Click);
    connect(ui->menExit, &QAction::triggered, this, &frmShutdown::menExit_Click);
    // A caption of "-" stands for a separator, which shows only its line.
    for (QAction *separator : {ui->SeperatorB, ui->Seperator}) {
        separator->setSeparator(true);
        separator->setText(QString());
    }

    const std::array<std::pair<QPushButton *, void (frmShutdown::*)()>, 6> sessionButtons{{
        {ui->cmdLogoff, &frmShutdown::cmdLogoff_Click},
        {ui->cmdForceLogoff, &frmShutdown::cmdForceLogoff_Click},
        {ui->cmdShutdown, &frmShutdown::cmdShutdown_Click},
        {ui->cmdForceShutdown, &frmShutdown::cmdForceShutdown_Click},
        {ui->cmdRestart, &frmShutdown::cmdRestart_Click},
        {ui->cmdForceRestart, &frmShutdown::cmdForceRestart_Click},
    }};
    for (const auto &[button, handler] : sessionButtons)
        connect(button, &QPushButton::clicked, this, handler);

    m_optShutdown = {ui->optShutdown_0, ui->optShutdown_1, ui->optShutdown_2};
    for (int i = 0; i < 3; ++i) {
        connect(m_optShutdown[size_t(i)], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                optShutdown_Click(i);
        });
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timTControl"));
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        timTControl_Timer();
        keepTicksInStep();
    });
    m_stepTimer = new QTimer(this);
    m_stepTimer->setObjectName(QStringLiteral("tickStep"));
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setTimerType(Qt::PreciseTimer);
    connect(m_stepTimer, &QTimer::timeout, this, [this] {
        if (!m_timer->isActive())
            return;
        m_timer->start(TickInterval);
        timTControl_Timer();
        keepTicksInStep();
    });

    m_imlTray = new ImageList(this);
    m_imlTray->setObjectName(QStringLiteral("imlTray"));
    m_imlTray->add(QIcon(QStringLiteral(":/images/tray-natural.png")));
    m_imlTray->add(QIcon(QStringLiteral(":/images/tray-red.png")));
    m_sysTray = new Perchlet(this);
    m_sysTray->setObjectName(QStringLiteral("SysTray"));
    m_sysTray->setImagelist(m_imlTray);
    m_sysTray->setImagenumber(1);
    connect(m_sysTray, &Perchlet::IconEvent, this, [this](int &) { SysTray_IconEvent(); });
    m_trayKeeper = new TrayWindowKeeper(this, m_time, this);
    connect(m_sysTray, &Perchlet::inTrayChanged, m_trayKeeper, &TrayWindowKeeper::setInTray);
    // A tray learns where the icon's menu is when the icon appears, at the window's load.
    m_trayMenu = new TrayMenu(
        m_surface, {[this] { return m_trayKeeper->isWindowShown(); }, [this] { m_trayKeeper->putAway(); }}, this);
    m_sysTray->setContextMenu(m_trayMenu->menu());

    connect(ui->imgPistol, &PictureButton::activated, this, &frmShutdown::imgPistol_DblClick);

    // The end of the desktop session closes the window without a question.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { m_closeWithoutQuestion = true; });

    setWindowIcon(QIcon(QStringLiteral(":/images/tray-natural.png")));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmShutdown::~frmShutdown() = default;

// The clock, the time entry and the date entry stand in the form as placeholders.
void frmShutdown::placeControls()
{
    QFont windowFont = font();
    windowFont.setPointSizeF(9.75);
    setFont(windowFont);
    for (QWidget *small : std::initializer_list<QWidget *>{
             ui->optShutdown_0, ui->optShutdown_1, ui->optShutdown_2, ui->cmdLogoff, ui->cmdForceLogoff,
             ui->cmdShutdown, ui->cmdForceShutdown, ui->cmdRestart, ui->cmdForceRestart, ui->txtHelp, ui->lblStatus}) {
        QFont smallFont = small->font();
        smallFont.setPointSizeF(8.25);
        small->setFont(smallFont);
    }

    QPalette client = ui->clientArea->palette();
    client.setColor(QPalette::Window, ValueRules::resolveColor(0x00000040));
    ui->clientArea->setPalette(client);
    // The lower panel is in the standard control colours, whatever the window around it has.
    QPalette standard = QApplication::palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        if (r != QPalette::NoRole)
            standard.setColor(r, standard.color(r));
    }
    standard.setColor(QPalette::Window, standard.color(QPalette::Button));
    ui->frmdummy->setPalette(standard);
    QPalette remains = ui->lblRemains->palette();
    remains.setColor(QPalette::Window, ValueRules::resolveColor(0x00000040));
    remains.setColor(QPalette::WindowText, ValueRules::resolveColor(0x000080FF));
    ui->lblRemains->setPalette(remains);

    QString error;
    for (HostedControl *control : PlaceholderLoader::replacePlaceholders(this, &error)) {
        if (control->objectName() == QLatin1String("TamselClock"))
            m_clock = control;
        else if (control->objectName() == QLatin1String("TimeEdit"))
            m_timeEdit = control;
        else if (control->objectName() == QLatin1String("DateEdit"))
            m_dateEdit = control;
    }
    Q_ASSERT_X(m_clock && m_timeEdit && m_dateEdit, "frmShutdown", qPrintable(error));
    QFont entryFont(QStringLiteral("MS Sans Serif"));
    entryFont.setPointSizeF(8.25);
    entryFont.setResolveMask(QFont::AllPropertiesResolved);
    m_dateEdit->setFont(entryFont);

    // The controls came after the form: give them their place in the tab order.
    QWidget::setTabOrder(m_dateEdit, m_timeEdit);
    QWidget *last = m_timeEdit;
    for (QWidget *w = m_timeEdit->nextInFocusChain(); w != m_timeEdit && m_timeEdit->isAncestorOf(w);
         w = w->nextInFocusChain())
        last = w;
    QWidget::setTabOrder(last, ui->optShutdown_2);
    QWidget::setTabOrder(ui->optShutdown_2, ui->optShutdown_0);
    QWidget::setTabOrder(ui->optShutdown_0, ui->optShutdown_1);
    QWidget::setTabOrder(ui->optShutdown_1, ui->imgPistol);
}

void frmShutdown::load(const QString &argumentText)
{
    setWindowTitle(Title);
    const quint32 version = m_session.version();
    ui->txtHelp->setPlainText(CommandLine::helpText());
    if (version & 0x80000000u) {
        m_whichWindows32 = 0;
        ui->lblStatus->setText(QStringLiteral("Running Windows 95"));
    } else {
        m_whichWindows32 = 1;
        ui->lblStatus->setText(QStringLiteral("Running Windows NT"));
    }

    const CommandLine::Switches switches = CommandLine::parse(argumentText);
    m_noMessages = switches.noMessages;
    m_sound.setMessagesShown(!m_noMessages);
    if (switches.logOff)
        cmdLogoff_Click();
    if (switches.forceLogOff)
        cmdForceLogoff_Click();
    if (switches.shutDown)
        cmdShutdown_Click();
    if (switches.forceShutDown)
        cmdForceShutdown_Click();

    loadSoundSetting();
    InitDeadline();
    setUpDisarmedLook();

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frmShutdown::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_drawn && windowHandle())
        windowHandle()->installEventFilter(this);
}

void frmShutdown::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        firstActivation();
    if (event->type() == QEvent::WindowStateChange && m_clock)
        m_clock->setPublishedProperty(TamselClock::Property::MinuteFineAdjust, !(windowState() & Qt::WindowMinimized));
}

void frmShutdown::firstActivation()
{
    if (m_activated)
        return;
    m_activated = true;
    repaint();
    PlayWave(soundPath(QStringLiteral("shereIam.wav")), false);
    m_timeEdit->setFocus(Qt::OtherFocusReason);
}

QString frmShutdown::soundPath(const QString &name) const
{
    return m_programFolder + QStringLiteral("/sound/") + name;
}

void frmShutdown::PlayWave(const QString &path, bool wait, Sound::OnFailure onFailure)
{
    if (m_suppressSound)
        return;
    // A folder or an unreadable path counts as an empty file.
    const QFileInfo file(path);
    const qint64 length = file.isFile() ? file.size() : 0;
    if (length > 0)
        m_sound.Playsound(path, wait, onFailure);
}

void frmShutdown::cmdLogoff_Click()
{
    m_session.endSession(SessionBackend::LogOff, m_whichWindows32);
}

void frmShutdown::cmdForceLogoff_Click()
{
    m_session.endSession(SessionBackend::LogOff | SessionBackend::Force, m_whichWindows32);
}

void frmShutdown::cmdShutdown_Click()
{
    m_session.endSession(SessionBackend::ShutDown, m_whichWindows32);
}

void frmShutdown::cmdForceShutdown_Click()
{
    m_session.endSession(SessionBackend::ShutDown | SessionBackend::Force, m_whichWindows32);
}

void frmShutdown::cmdRestart_Click()
{
    m_session.endSession(SessionBackend::Reboot, m_whichWindows32);
}

void frmShutdown::cmdForceRestart_Click()
{
    m_session.endSession(SessionBackend::Reboot | SessionBackend::Force, m_whichWindows32);
}

void frmShutdown::loadSoundSetting()
{
    m_ini.setSettingsFilePath(m_programFolder + QStringLiteral("/Vesperon.Ini"));
    m_suppressSound = m_ini.ReadIniValue(QStringLiteral("Global"), QStringLiteral("SuppressSound")).toUpper()
        == QStringLiteral("TRUE");
    ui->menSound->setChecked(!m_suppressSound);
}

void frmShutdown::menSound_Click()
{
    // The action has already turned its check mark over.
    m_suppressSound = !ui->menSound->isChecked();
    QString failure;
    if (!m_ini.WriteIniValue(QStringLiteral("GLOBAL"), QStringLiteral("SUPPRESSSOUND"),
                             ui->menSound->isChecked() ? QStringLiteral("FALSE") : QStringLiteral("TRUE"), false,
                             &failure)) {
        const QString text = QStringLiteral("The sound setting could not be saved: ") + failure + u'.';
        std::fprintf(stderr, "vesperon: %s\n", qPrintable(text));
        if (!m_noMessages)
            MessageBoxHook::show({this, Title, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
    }
}

void frmShutdown::InitDeadline()
{
    m_clock->setPublishedProperty(TamselClock::Property::ShowActualTime, true);
    showRemains(QString());
    const CountdownMath::Proposal proposal = CountdownMath::proposeDeadline(m_time->currentDateTime());
    m_dateEdit->setPublishedProperty(DateEdit::Property::Value,
                                     QLocale().toString(proposal.date, QLocale::ShortFormat));
    m_timeEdit->setPublishedProperty(Spanfield::Property::SecondsPastMidnight, float(proposal.secondsPastMidnight));
}

void frmShutdown::setUpDisarmedLook()
{
    m_clock->setPublishedProperty(TamselClock::Property::Picture, imgSkull(0));
    m_sysTray->setImagenumber(1);
    writeTrayTip();
    m_sysTray->setShowIcon(true);
}

QImage frmShutdown::imgSkull(int index) const
{
    // Mapped from the pixel file beside the program, so that a face costs nothing until the clock
    // draws it; where that file is missing, decoded from the program's own copy when assigned, so
    // that only the face the clock shows is held in memory.
    const QString name = index == 0 ? QStringLiteral("face-disarmed") : QStringLiteral("face-armed");
    const QImage mapped =
        PixelFile::map(m_programFolder + QStringLiteral("/images/") + name + QStringLiteral(".pixels"));
    return mapped.isNull() ? QImage(QStringLiteral(":/images/") + name + QStringLiteral(".png")) : mapped;
}

void frmShutdown::setTimerInterval(int milliseconds)
{
    // An interval of 0 stands for a timer that does not fire.
    m_stepTimer->stop();
    if (milliseconds == 0)
        m_timer->stop();
    else
        m_timer->start(milliseconds);
}

// Ticks just after each second of the time source begins process that second at once, in the same
// wake-up as the clock's tick, so that the rest and the hands reach the screen together. The timer
// keeps its interval; only the moment it counts from is moved.
void frmShutdown::keepTicksInStep()
{
    if (!m_timer->isActive() || m_stepTimer->isActive())
        return;
    if (const int delay = CountdownMath::delayToStep(m_time->currentDateTime().time().msec()))
        m_stepTimer->start(delay);
}

void frmShutdown::optShutdown_Click(int index)
{
    if (index == 2) {
        m_sysTray->setImagenumber(1);
        setTimerInterval(0);
        m_clock->setPublishedProperty(TamselClock::Property::Picture, imgSkull(0));
        ui->imgPistol->hide();
        showRemains(QString());
        m_countdownText.clear();
        ui->lblRemains->setAccessibleName(RemainsName);
        repaint();
        PlayWave(soundPath(QStringLiteral("ssurvive.wav")), false);
        m_countdown.disarm();
        m_surface.reportDisarmed();
        return;
    }
    m_countdown.arm();
    ui->lblRemains->setAccessibleName(RemainsName);
    m_sysTray->setImagenumber(2);
    m_clock->setPublishedProperty(TamselClock::Property::Picture, imgSkull(1));
    ui->imgPistol->show();
    repaint();
    PlayWave(soundPath(QStringLiteral("skill.wav")), false);
    setTimerInterval(TickInterval);
    m_stepTimer->start(FirstTickDelay);
    reportArmed();
}

void frmShutdown::reportArmed()
{
    const QDateTime end = deadline();
    m_surface.reportArmed(armedAction(), end, secondsUntil(end));
}

qint64 frmShutdown::secondsUntil(const QDateTime &end) const
{
    return end.isValid() ? qMax<qint64>(0, m_time->currentDateTime().secsTo(end)) : -1;
}

void frmShutdown::writeTrayTip()
{
    const QString refusal = m_surface.refusal();
    const QString caution = refusal.isEmpty()
        ? m_surface.caution()
        : (armedAction() == Countdown::Action::ShutDown ? QStringLiteral("Shut down refused: ")
                                                        : QStringLiteral("Restart refused: "))
            + refusal;
    QStringList parts{Title};
    if (m_timer->isActive() && m_surface.remaining() > 0)
        parts << CountdownMath::FormatRemaining(qint32(m_surface.remaining())) + QStringLiteral(" left");
    if (!caution.isEmpty())
        parts << caution;
    const QString tip = parts.join(QStringLiteral(" - "));
    if (tip != m_sysTray->toolTip())
        m_sysTray->setToolTip(tip);
}

// The rest under the clock; a screen reader reads it as the label's description.
void frmShutdown::showRemains(const QString &text, bool mayWrap)
{
    QLabel *label = ui->lblRemains;
    label->setText(text);
    label->setAccessibleDescription(text);
    if (!mayWrap && !label->wordWrap())
        return;
    label->setWordWrap(mayWrap);
    const int room = ui->frmdummy->y() - label->y() - 2;
    const int height = mayWrap ? qBound(m_remainsHeight, label->heightForWidth(label->width()), room) : m_remainsHeight;
    label->resize(label->width(), height);
}

// The rest, with what else the countdown waits for, or what it found: these longer texts may take
// a second line, in the room between the clock and the frame below.
void frmShutdown::showCountdown(const QString &text)
{
    m_countdownText = text;
    const QString note = m_surface.conditionNote();
    const QString waitingFor = m_surface.waitingFor();
    if (!note.isEmpty())
        showRemains(note, true);
    else if (!waitingFor.isEmpty())
        showRemains(text + u' ' + waitingFor, true);
    else
        showRemains(text);
}

// Qt has no announcement for a screen reader on Linux; the warnings reach it as a new name of the
// label under the clock (a name-change event), and as an alert where the platform has one.
void frmShutdown::announce(const QString &name)
{
    ui->lblRemains->setAccessibleName(name);
    QAccessibleEvent alert(ui->lblRemains, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void frmShutdown::timTControl_Timer()
{
    if (m_inTimer)
        return;
    m_inTimer = true;
    const auto leave = qScopeGuard([this] { m_inTimer = false; });

    const QDateTime now = m_time->currentDateTime();
    const QDateTime end = deadline();
    const Countdown::Answer answer = m_countdown.tick({now, end, armedAction()});
    if (answer.kind == Countdown::Answer::Skip)
        return;
    if (answer.kind == Countdown::Answer::Refuse) {
        if (!m_noMessages)
            MessageBoxHook::show({this, Title, QStringLiteral("*** Invalid Date/Time-Entries! ***"),
                                  QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
        ui->optShutdown_2->setChecked(true);
        return;
    }

    if (!answer.text.isEmpty())
        showCountdown(answer.text);
    if (answer.trayImage != 0)
        m_sysTray->setImagenumber(answer.trayImage);
    // The user may have typed a new deadline into the entries while armed.
    if (end != m_surface.deadline())
        m_surface.reportPostponed(end, answer.remaining);
    m_surface.reportTick(answer.remaining);
    if (answer.warning != Countdown::Warning::None) {
        announce(answer.warning == Countdown::Warning::ThreeMinutes ? QStringLiteral("Warning: 3 minutes left")
                                                                    : QStringLiteral("Warning: 1 minute left"));
        m_surface.reportWarning(answer.warning);
    }
    if (answer.warning == Countdown::Warning::ThreeMinutes)
        PlayWave(soundPath(QStringLiteral("s3mins.wav")), true, Sound::OnFailure::PassOver);
    if (answer.warning == Countdown::Warning::OneMinute)
        PlayWave(soundPath(QStringLiteral("s1min.wav")), true, Sound::OnFailure::PassOver);
    if (answer.kind == Countdown::Answer::CarryOut)
        ExecuteKillJob();
}

bool frmShutdown::isArmed() const
{
    return ui->optShutdown_0->isChecked() || ui->optShutdown_1->isChecked();
}

Countdown::Action frmShutdown::armedAction() const
{
    return ui->optShutdown_1->isChecked() ? Countdown::Action::Restart : Countdown::Action::ShutDown;
}

QDateTime frmShutdown::deadline() const
{
    const QDateTime entries = CountdownMath::deadlineOf(
        m_dateEdit->publishedProperty(DateEdit::Property::Value).toDate(),
        double(m_timeEdit->publishedProperty(Spanfield::Property::SecondsPastMidnight).toFloat()));
    if (entries.isValid() && m_chosenDeadline.isValid() && entries.date() == m_chosenDeadline.date()
        && entries.time() == m_chosenDeadline.time())
        return m_chosenDeadline;
    return entries;
}

void frmShutdown::writeDeadline(const QDateTime &deadline)
{
    m_chosenDeadline = CountdownMath::toWholeSecond(deadline);
    const CountdownMath::Entries entries = CountdownMath::entriesOf(deadline);
    m_dateEdit->setPublishedProperty(DateEdit::Property::Value, QLocale().toString(entries.date, QLocale::ShortFormat));
    m_timeEdit->setPublishedProperty(Spanfield::Property::SecondsPastMidnight, float(entries.secondsPastMidnight));
}

QString frmShutdown::arm(Countdown::Action action, const QDateTime &deadline)
{
    const QDateTime now = m_time->currentDateTime();
    const QDateTime end = CountdownMath::toWholeSecond(deadline);
    if (!end.isValid())
        return QStringLiteral("The deadline is not a date and time.");
    // The first tick comes half a second after arming and counts from the second it rounds to.
    if (now.msecsTo(end) < 1000)
        return QStringLiteral("The deadline %1 has passed.").arg(DeadlineText::shownText(end));
    if (now.secsTo(end) > std::numeric_limits<qint32>::max())
        return QStringLiteral("The deadline %1 lies too far ahead.").arg(DeadlineText::shownText(end));
    writeDeadline(end);
    QRadioButton *option = action == Countdown::Action::ShutDown ? ui->optShutdown_0 : ui->optShutdown_1;
    // The option may be selected still after its action was carried out: arm it once more.
    if (option->isChecked() && !m_timer->isActive())
        optShutdown_Click(action == Countdown::Action::ShutDown ? 0 : 1);
    else if (option->isChecked())
        reportArmed();
    option->setChecked(true);
    return {};
}

QString frmShutdown::postpone(qint64 seconds)
{
    const QDateTime end = deadline();
    if (!isArmed() || !m_timer->isActive() || !end.isValid())
        return QStringLiteral("Vesperon is not counting down.");
    if (seconds <= 0)
        return QStringLiteral("A deadline can only be postponed by a positive number of seconds.");
    const QDateTime later = end.addSecs(seconds);
    if (m_time->currentDateTime().secsTo(later) > std::numeric_limits<qint32>::max())
        return QStringLiteral("The deadline %1 lies too far ahead.").arg(DeadlineText::shownText(later));
    writeDeadline(later);
    m_countdown.postpone();
    ui->lblRemains->setAccessibleName(RemainsName);
    m_surface.reportPostponed(later, secondsUntil(later));
    return {};
}

void frmShutdown::disarm()
{
    ui->optShutdown_2->setChecked(true);
}

void frmShutdown::activate()
{
    m_trayKeeper->bringForward();
}

void frmShutdown::resumedFromSleep()
{
    if (m_timer->isActive())
        timTControl_Timer();
}

void frmShutdown::ExecuteKillJob()
{
    setTimerInterval(0);
    m_surface.reportTick(0);
    m_clock->setPublishedProperty(TamselClock::Property::ShowActualTime, false);
    const bool shutDown = ui->optShutdown_0->isChecked();
    showRemains(shutDown ? QStringLiteral("SHUTDOWN!") : QStringLiteral("RESTARTING ..."));
    announce(QStringLiteral("Deadline reached"));
    repaint();
    m_surface.reportActionStarted();
    // Nobody may be there at the deadline: a failing player must not hold up the request.
    PlayWave(soundPath(QStringLiteral("s0mdown.wav")), true, Sound::OnFailure::PassOver);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    requestArmedAction();
}

void frmShutdown::requestArmedAction()
{
    if (!isArmed() || m_requesting)
        return;
    const Countdown::Action action = armedAction();
    const std::uint32_t flags =
        (action == Countdown::Action::ShutDown ? SessionBackend::ShutDown : SessionBackend::Reboot)
        | SessionBackend::Force;
    m_requesting = true;
    const QPointer<frmShutdown> window(this);
    m_session.endSession(flags, m_whichWindows32, [window, action](const SessionAnswer &answer) {
        if (window)
            window->actionAnswered(action, answer);
    });
}

void frmShutdown::actionAnswered(Countdown::Action action, const SessionAnswer &answer)
{
    m_requesting = false;
    if (answer.isDone()) {
        m_surface.reportActionAnswered(true, QString());
        return;
    }
    const QString reason = QString::fromStdString(answer.reason());
    const QString said = (action == Countdown::Action::ShutDown ? QStringLiteral("Shut down refused: ")
                                                                : QStringLiteral("Restart refused: "))
        + reason;
    showRemains(said);
    QTextStream(stderr) << "vesperon: " << said << " (" << QString::fromStdString(answer.trail()) << ")\n";
    m_surface.reportActionAnswered(false, reason);
}

QString frmShutdown::retry()
{
    if (!isArmed() || m_timer->isActive() || m_surface.refusal().isEmpty())
        return QStringLiteral("The system has refused nothing that could be asked again.");
    showRemains(armedAction() == Countdown::Action::ShutDown ? QStringLiteral("SHUTDOWN!")
                                                             : QStringLiteral("RESTARTING ..."));
    requestArmedAction();
    return {};
}

void frmShutdown::imgPistol_DblClick()
{
    const QMessageBox::StandardButton answer =
        MessageBoxHook::show({this, Title, QStringLiteral("Do you want me to do it right NOW?"), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    repaint();
    ExecuteKillJob();
}

bool frmShutdown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && !m_drawn && windowHandle()->isExposed()) {
        m_drawn = true;
        windowHandle()->removeEventFilter(this);
        // Qt draws the window while it handles this event: the signal comes once that is done.
        QMetaObject::invokeMethod(this, &frmShutdown::firstDrawn, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmShutdown::closeEvent(QCloseEvent *event)
{
    bool close = m_closeWithoutQuestion || !isArmed();
    if (!close) {
        close = MessageBoxHook::show({this, Title, QStringLiteral("Kill-Job is running! Do you want to cancel it?"),
                                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton})
            == QMessageBox::Yes;
    }
    if (!close) {
        event->ignore();
        return;
    }
    // A closed window ends the countdown with it, also while the program lingers on.
    setTimerInterval(0);
    m_surface.reportDisarmed();
    event->accept();
}

void frmShutdown::menExit_Click()
{
    m_closeWithoutQuestion = true;
    close();
}

void frmShutdown::SysTray_IconEvent()
{
    m_trayKeeper->iconClicked();
}

void frmShutdown::menInfo_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmSplash splash(this);
    QApplication::restoreOverrideCursor();
    splash.exec();
}
