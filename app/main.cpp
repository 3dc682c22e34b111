// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "controlservice.h"
#include "countdowncondition.h"
#include "countdownnotices.h"
#include "countdownrecord.h"
#include "dailykeeper.h"
#include "deadlinekeeper.h"
#include "frmshutdown.h"
#include "runninginstance.h"
#include "sessioninstance.h"
#include "signalledexit.h"
#include "startoptions.h"
#include "terminationsignals.h"

#include <audiothreadplayer.h>
#include <drysessionbackend.h>
#include <idlesleepinhibitor.h>
#include <idlesource.h>
#include <sessionbackend.h>
#include <shutdownbackstop.h>
#include <sleepwatcher.h>

#include <QApplication>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {
QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A start that only talks to the running Vesperon or prints its usage needs no display, so it
// makes no connection to one.
bool needsNoDisplay(StartOptions::Request request)
{
    switch (request) {
    case StartOptions::Request::Postpone:
    case StartOptions::Request::Cancel:
    case StartOptions::Request::Retry:
    case StartOptions::Request::Status:
    case StartOptions::Request::Help:
    case StartOptions::Request::Version:
        return true;
    default:
        return false;
    }
}

// A dry run prints every request to the system instead of sending it.
bool isDryRun(const StartOptions &options)
{
    return options.isDryRun() || qgetenv("VESPERON_DRY_RUN") == "1";
}

// On X11 the window reaches the server through a shared memory segment by default, and each paint
// of an area the server was given before first waits for the server to have read it: a round trip
// that wakes two threads every second while the clock and the tray icon change a few pixels. Sent
// in the requests themselves they cost no round trip. The setting is Qt's own, read once as the
// connection to the display is made, and not handed on to programs started later.
std::unique_ptr<QApplication> windowApplication(int &argc, char *argv[])
{
    const QByteArray noSharedMemory = QByteArrayLiteral("QT_XCB_NO_MITSHM");
    if (qEnvironmentVariableIsSet(noSharedMemory.constData()))
        return std::make_unique<QApplication>(argc, argv);
    qputenv(noSharedMemory.constData(), "1");
    auto app = std::make_unique<QApplication>(argc, argv);
    qunsetenv(noSharedMemory.constData());
    return app;
}

} // namespace

int main(int argc, char *argv[])
{
    // Refused as given, before Qt takes its options out of the arguments together with whatever
    // follows them, and without a display.
    const StartOptions given = StartOptions::read(argumentsOf(argc, argv), QDateTime::currentDateTime());
    if (!given.errorText().isEmpty()) {
        QTextStream(stderr) << "vesperon: " << given.errorText() << '\n';
        return 2;
    }
    const std::unique_ptr<QCoreApplication> app = needsNoDisplay(given.request())
        ? std::make_unique<QCoreApplication>(argc, argv)
        : windowApplication(argc, argv);
    // Qt 6.4 registers the D-Bus types lazily, and a message that arrives on D-Bus's own thread
    // before that can find them unknown; registered here, before any connection, they always exist.
    qRegisterMetaType<QDBusObjectPath>();
    qRegisterMetaType<QDBusSignature>();
    qRegisterMetaType<QDBusVariant>();
    qRegisterMetaType<QDBusUnixFileDescriptor>();
    QCoreApplication::setApplicationName(QStringLiteral("Vesperon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESPERON_VERSION));
    // Wayland compositors and X11 taskbars find the name and icon through the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vesperon.Vesperon"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const StartOptions options = StartOptions::read(QCoreApplication::arguments(), QDateTime::currentDateTime());
    if (!options.errorText().isEmpty()) {
        err << "vesperon: " << options.errorText() << '\n';
        return 2;
    }
    switch (options.request()) {
    case StartOptions::Request::Help:
        out << StartOptions::usage();
        return 0;
    case StartOptions::Request::Version:
        out << "Vesperon " << VESPERON_VERSION << '\n';
        return 0;
    case StartOptions::Request::Postpone:
    case StartOptions::Request::Cancel:
    case StartOptions::Request::Retry:
    case StartOptions::Request::Status: {
        RunningInstance running(QDBusConnection::sessionBus());
        // A daily schedule is cancelled also when no Vesperon runs: its autostart entry goes.
        if (options.dailyChange() == StartOptions::DailyChange::Cancel && !running.isRunning())
            return AutostartEntry::ofThisUser(isDryRun(options)).remove() ? 0 : 2;
        return running.carryOut(options, out, err);
    }
    case StartOptions::Request::Open:
    case StartOptions::Request::Arm:
        break;
    }

    // One Vesperon per session: a start without legacy switches hands its request to the one that
    // runs. The legacy switches act at once in any case.
    SessionInstance instance(QDBusConnection::sessionBus());
    const CommandLine::Switches legacy = CommandLine::parse(options.legacyText());
    const bool actsAtOnce = legacy.logOff || legacy.forceLogOff || legacy.shutDown || legacy.forceShutDown;
    if (const std::optional<int> handedOver = instance.handOver(options, actsAtOnce, out, err))
        return *handedOver;

    // Chosen once, before anything can ask for a session end.
    const bool dryRun = isDryRun(options);
    std::unique_ptr<SessionBackend> session;
    if (dryRun) {
        auto dry = std::make_unique<DrySessionBackend>();
        // A rehearsal of the system's answers: "authentication,done" refuses once, then agrees.
        if (const QByteArray answers = qgetenv("VESPERON_DRY_RUN_ANSWERS"); !answers.isEmpty()) {
            std::vector<SessionAnswer> parsed;
            std::string error;
            if (DrySessionBackend::parseAnswers(answers.toStdString(), &parsed, &error))
                dry->setAnswers(std::move(parsed));
            else
                err << "vesperon: VESPERON_DRY_RUN_ANSWERS: " << QString::fromStdString(error) << '\n';
        }
        session = std::move(dry);
    } else {
        session = SessionBackend::createSystem();
    }
    AudioThreadPlayer player;

    frmShutdown window(*session, player, QCoreApplication::applicationDirPath());
    window.load(options.legacyText());
    CountdownSurface &surface = window.surface();
    // SIGTERM, SIGINT and SIGHUP end Vesperon as "&Exit" does, with a word about the countdown they cancel.
    TerminationSignals terminationSignals;
    SignalledExit signalledExit(surface, QDBusConnection::sessionBus());
    QObject::connect(&terminationSignals, &TerminationSignals::received, &signalledExit, &SignalledExit::signalled);
    QObject::connect(&signalledExit, &SignalledExit::exitNow, &surface, &CountdownSurface::exit);
    // A process that ends or an idle desktop may end the countdown before its deadline.
    CountdownCondition condition(surface, [] { return IdleSource::forDesktop(QDBusConnection::sessionBus()); });
    // Every day at a time: the autostart entry starts Vesperon again at the next login.
    DailyKeeper daily(surface, AutostartEntry::ofThisUser(dryRun), QCoreApplication::applicationFilePath());
    ControlService service(surface);
    service.attach(condition, daily);
    if (const std::optional<int> handedOver = instance.claim(service, options, out, err))
        return *handedOver;
    // The countdown that an earlier Vesperon left armed goes on, unless this start arms anew; one
    // whose deadline passed while no Vesperon ran is only told, never carried out.
    CountdownRecord record(CountdownRecord::defaultPath(dryRun));
    const std::optional<CountdownRecord::Entry> kept = record.read();
    record.follow(surface, [&](CountdownRecord::Entry &entry) {
        entry.condition = condition.condition();
        entry.conditionMet = condition.isMet();
        if (daily.isSet()) {
            entry.dailyAction = daily.action();
            entry.dailyTime = daily.time();
            entry.dailySkippedThrough = daily.skippedThrough();
        }
    });
    QObject::connect(&condition, &CountdownCondition::changed, &record, &CountdownRecord::update);
    QObject::connect(&daily, &DailyKeeper::changed, &record, &CountdownRecord::update);
    std::optional<CountdownRecord::Entry> restored;
    std::optional<CountdownRecord::Entry> missed;
    if (options.request() == StartOptions::Request::Arm) {
        const QString refusal = options.dailyChange() == StartOptions::DailyChange::Set
            ? daily.set(options.action(), options.dailyTime(), options.skipsNext())
            : options.condition().kind == StartOptions::Condition::Kind::None
            ? surface.arm(options.action(), options.deadline())
            : condition.armWhen(options.action(), options.deadline(), options.condition());
        if (!refusal.isEmpty()) {
            err << "vesperon: " << refusal << '\n';
            return 2;
        }
    } else if (kept) {
        const QDateTime now = QDateTime::currentDateTime();
        if (now.msecsTo(kept->deadline) >= 1000 && surface.arm(kept->action, kept->deadline).isEmpty()) {
            restored = kept;
            if (const QString dropped = condition.resume(kept->condition, kept->conditionMet); !dropped.isEmpty()) {
                err << "vesperon: " << dropped << '\n';
                err.flush();
            }
        } else {
            missed = kept;
            record.clear();
            err << "vesperon: " << CountdownNotices::missedText(kept->action, kept->deadline, now) << '\n';
            err.flush();
        }
    }
    // The daily schedule outlives Vesperon in its autostart entry, with the evenings skipped as the
    // entry or the countdown's record kept them.
    if (options.dailyChange() != StartOptions::DailyChange::Set) {
        if (const std::optional<AutostartEntry::Schedule> schedule = AutostartEntry::ofThisUser(dryRun).read()) {
            const bool same = kept && kept->dailyTime == schedule->time && kept->dailyAction == schedule->action;
            daily.restore(schedule->action, schedule->time,
                          same ? std::max(kept->dailySkippedThrough, schedule->skippedThrough)
                               : schedule->skippedThrough);
        }
    }

    // What the first picture of the window does not need starts once it is drawn: the notices
    // outside the window and, on the system bus, logind's answers and the watch for waking from
    // sleep, after which a countdown that slept over its deadline acts at once.
    std::optional<CountdownNotices> notices;
    std::optional<SleepWatcher> sleep;
    // Nothing of these reaches the system in a dry run: each step is printed instead.
    std::optional<IdleSleepInhibitor> inhibitor;
    std::optional<ShutdownBackstop> backstop;
    std::optional<DeadlineKeeper> keeper;
    QObject::connect(&window, &frmShutdown::firstDrawn, &window, [&] {
        notices.emplace(surface, QDBusConnection::sessionBus(), QDBusConnection::systemBus());
        if (restored)
            notices->tellRestored(restored->action, restored->deadline);
        if (missed)
            notices->tellMissed(missed->action, missed->deadline);
        inhibitor.emplace(QDBusConnection::sessionBus(),
                          dryRun ? IdleSleepInhibitor::Requests::PrintOnly : IdleSleepInhibitor::Requests::Send);
        backstop.emplace(QDBusConnection::systemBus(),
                         dryRun ? ShutdownBackstop::Requests::PrintOnly : ShutdownBackstop::Requests::Send);
        keeper.emplace(surface, *inhibitor, *backstop);
        if (restored)
            keeper->claimBackstop(restored->action, restored->deadline);
        sleep.emplace(QDBusConnection::systemBus());
        QObject::connect(&*sleep, &SleepWatcher::resumed, &window, &frmShutdown::resumedFromSleep);
    });
    window.show();
    const int exitCode = QCoreApplication::exec();
    if (keeper)
        keeper->finish(2000);
    return exitCode;
}
