// SPDX-License-Identifier: GPL-3.0-or-later
#include <dbusidlesource.h>
#include <dbusmock.h>
#include <idlemonitor.h>
#include <privatebus.h>
#include <x11idlesource.h>
#include <xvfbserver.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The desktop's idle time: on X servers of the test's own, with and without their screen saver
// extension, made active again by real input through XTest (xdotool); and from GNOME's idle monitor
// and a freedesktop screen saver played by python-dbusmock on private session buses.
class tst_IdleMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts both X servers once for every test function.
    void initTestCase();
    void cleanupTestCase();
    void x11ServerTellsItsIdleTime();
    void idleOnX11UntilRealInput_data();
    void idleOnX11UntilRealInput();
    // Each row names a session kind, the bus services present and the source name expected.
    void desktopsOwnSource_data();
    void desktopsOwnSource();
    void busServiceIdleAndActiveAgain_data();
    void busServiceIdleAndActiveAgain();
    void readsNoMoreOftenThanNeeded();
    void withoutASource();

private:
    // Input always goes to m_x11, never to the server without the extension, and the result is
    // what XvfbServer::run gives for the xdotool command.
    bool input(const QStringList &xdotoolArguments) const
    {
        return m_x11->run(QStringLiteral("xdotool"), xdotoolArguments);
    }

    // One server has the screen saver extension, and the other is started without it so that
    // X11IdleSource::connect must give null.
    std::unique_ptr<XvfbServer> m_x11;
    std::unique_ptr<XvfbServer> m_x11WithoutScreenSaver;
};

namespace {
// The bus names and object paths the mocks take, on which the idle methods are added.
const QString Mutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString MutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString ScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

std::unique_ptr<DBusMock> mutterMock(PrivateBus &bus)
{
    return std::make_unique<DBusMock>(bus, DBusMock::templatePath(QStringLiteral("mutteridlemonitor")), Mutter,
                                      MutterPath);
}

std::unique_ptr<DBusMock> screenSaverMock(PrivateBus &bus)
{
    return std::make_unique<DBusMock>(bus, DBusMock::templatePath(QStringLiteral("screensaver")), ScreenSaver,
                                      ScreenSaverPath);
}

// Makes the mock's idle method answer figure from now on.
void answer(DBusMock &mock, bool mutter, qint64 figure)
{
    // GetIdletime returns D-Bus type t (unsigned 64-bit) and GetSessionIdleTime type u (unsigned
    // 32-bit). The body is Python returning the figure in the method's own unit, so callers pass
    // milliseconds divided by millisecondsPerUnit.
    if (mutter)
        mock.addMethod(Mutter, QStringLiteral("GetIdletime"), QString(), QStringLiteral("t"),
                       QStringLiteral("ret = %1").arg(figure));
    else
        mock.addMethod(ScreenSaver, QStringLiteral("GetSessionIdleTime"), QString(), QStringLiteral("u"),
                       QStringLiteral("ret = %1").arg(figure));
}
} // namespace

void tst_IdleMonitor::initTestCase()
{
    m_x11 = std::make_unique<XvfbServer>();
    QVERIFY2(m_x11->isRunning(), qPrintable(m_x11->error()));
    // The X server option -extension with a name turns that extension off.
    m_x11WithoutScreenSaver = std::make_unique<XvfbServer>(QStringList{"-extension", "MIT-SCREEN-SAVER"});
    QVERIFY2(m_x11WithoutScreenSaver->isRunning(), qPrintable(m_x11WithoutScreenSaver->error()));
}

void tst_IdleMonitor::cleanupTestCase()
{
    m_x11.reset();
    m_x11WithoutScreenSaver.reset();
}

void tst_IdleMonitor::x11ServerTellsItsIdleTime()
{
    const std::unique_ptr<X11IdleSource> source = X11IdleSource::connect(m_x11->display());
    QVERIFY(source);
    QCOMPARE(source->name(), QStringLiteral("the X server"));
    QVERIFY(input({"mousemove", "10", "10"}));
    // value_or(-1) makes "cannot tell" fail the range check below.
    const qint64 afterInput = source->idleMilliseconds().value_or(-1);
    QVERIFY2(afterInput >= 0 && afterInput < 1000, qPrintable(QString::number(afterInput)));
    // QTRY waits up to five seconds by default for the counter to grow 300 ms, showing it runs
    // before the shift press resets it.
    QTRY_VERIFY(source->idleMilliseconds().value_or(-1) >= afterInput + 300);
    QVERIFY(input({"key", "shift"}));
    QVERIFY(source->idleMilliseconds().value_or(-1) < afterInput + 300);

    // Both a server without the extension and a display number that no test server uses give null.
    QVERIFY(!X11IdleSource::connect(m_x11WithoutScreenSaver->display()));
    QVERIFY(!X11IdleSource::connect(QStringLiteral(":65000")));
}

void tst_IdleMonitor::idleOnX11UntilRealInput_data()
{
    QTest::addColumn<QStringList>("input");
    // --sync makes xdotool wait until the pointer has really moved.
    QTest::newRow("the pointer moved") << QStringList{"mousemove", "--sync", "200", "150"};
    QTest::newRow("a key pressed") << QStringList{"key", "Escape"};
    QTest::newRow("a button clicked") << QStringList{"click", "1"};
}

void tst_IdleMonitor::idleOnX11UntilRealInput()
{
    QFETCH(QStringList, input);
    constexpr qint64 Threshold = 2000;

    IdleMonitor monitor(X11IdleSource::connect(m_x11->display()));
    QVERIFY(monitor.available());
    QSignalSpy idle(&monitor, &IdleMonitor::idleFor);
    QSignalSpy active(&monitor, &IdleMonitor::activeAgain);
    // Input just before start makes the idle time begin near zero, so sinceInput measures about
    // the same stretch.
    QVERIFY(this->input({"mousemove", "20", "20"}));
    QElapsedTimer sinceInput;
    sinceInput.start();
    QVERIFY(monitor.start(Threshold));
    QVERIFY(monitor.isWatching());

    QTRY_COMPARE_WITH_TIMEOUT(idle.size(), 1, 5000);
    const qint64 waited = sinceInput.elapsed();
    QVERIFY(idle.at(0).at(0).toLongLong() >= Threshold);
    // sinceInput starts after the input and may trail the server's own count, and 100 ms allows
    // for that.
    QVERIFY(waited >= Threshold - 100);
    // Read when the threshold could first be reached, not on a fixed beat behind it.
    QVERIFY2(waited < Threshold + 1500, qPrintable(QString::number(waited)));
    QVERIFY(monitor.isIdle());
    QCOMPARE(active.size(), 0);

    // The row's input must end idleness, raising activeAgain once without a second idleFor until
    // the threshold passes again in full.
    QVERIFY(this->input(input));
    QTRY_COMPARE_WITH_TIMEOUT(active.size(), 1, 5000);
    QVERIFY(!monitor.isIdle());
    QCOMPARE(idle.size(), 1);
    // Idle again, for the threshold in full.
    QTRY_COMPARE_WITH_TIMEOUT(idle.size(), 2, 5000);
    QVERIFY(idle.at(1).at(0).toLongLong() >= Threshold);

    monitor.stop();
    QVERIFY(!monitor.isWatching());
    // Stopping also clears the idle state.
    QVERIFY(!monitor.isIdle());
}

void tst_IdleMonitor::desktopsOwnSource_data()
{
    QTest::addColumn<QString>("session");     // "x11", "x11 without the extension", "wayland", "wayland by its type"
    QTest::addColumn<bool>("mutter");         // GNOME's idle monitor on the bus
    QTest::addColumn<QString>("screenSaver"); // "none", "answers", "refuses"
    QTest::addColumn<QString>("expected");    // the source's name; empty: none

    const QString x11 = QStringLiteral("the X server");
    const QString gnome = QStringLiteral("GNOME's idle monitor");
    const QString screenSaver = QStringLiteral("the desktop's screen saver");
    // With a usable DISPLAY the X server wins although both bus services answer.
    QTest::newRow("X11, before the bus") << "x11" << true << "answers" << x11;
    // Without the extension connect fails, and with no Mutter mock the screen saver is chosen.
    QTest::newRow("X11 without the extension: the bus")
        << "x11 without the extension" << false << "answers" << screenSaver;
    QTest::newRow("Wayland: GNOME's before the screen saver") << "wayland" << true << "answers" << gnome;
    QTest::newRow("Wayland: the screen saver") << "wayland" << false << "answers" << screenSaver;
    // A service that owns its name but refuses the call is rejected by probe, so nothing is
    // chosen.
    QTest::newRow("Wayland: a screen saver that refuses (GNOME Shell's)")
        << "wayland" << false << "refuses" << QString();
    QTest::newRow("Wayland: nothing") << "wayland" << false << "none" << QString();
    // Only XDG_SESSION_TYPE marks Wayland here, and the working X server under DISPLAY is still
    // skipped.
    QTest::newRow("Wayland by its type: XWayland never asked") << "wayland by its type" << false << "none" << QString();
}

void tst_IdleMonitor::desktopsOwnSource()
{
    QFETCH(QString, session);
    QFETCH(bool, mutter);
    QFETCH(QString, screenSaver);
    QFETCH(QString, expected);

    PrivateBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.error()));
    std::unique_ptr<DBusMock> gnome;
    std::unique_ptr<DBusMock> saver;
    if (mutter) {
        gnome = mutterMock(bus);
        QVERIFY2(gnome->isRunning(), qPrintable(gnome->error()));
    }
    if (screenSaver != u"none") {
        saver = screenSaverMock(bus);
        QVERIFY2(saver->isRunning(), qPrintable(saver->error()));
        // Replacing the method with one that raises NotSupported plays a service that refuses to
        // tell.
        if (screenSaver == u"refuses")
            saver->addMethod(ScreenSaver, QStringLiteral("GetSessionIdleTime"), QString(), QStringLiteral("u"),
                             QStringLiteral("raise dbus.exceptions.DBusException('not supported', "
                                            "name='org.freedesktop.DBus.Error.NotSupported')"));
    }

    // Starts empty, not from the system environment, so the test's own DISPLAY or WAYLAND_DISPLAY
    // cannot leak in.
    QProcessEnvironment environment;
    // An X server is always there, as XWayland is on a Wayland desktop.
    environment.insert(QStringLiteral("DISPLAY"),
                       session == u"x11 without the extension" ? m_x11WithoutScreenSaver->display() : m_x11->display());
    if (session == u"wayland")
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    if (session == u"wayland by its type")
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));

    // The private bus keeps the real session's services from being probed.
    IdleMonitor monitor(IdleSource::forDesktop(bus.connect(), environment));
    QCOMPARE(monitor.sourceName(), expected);
    QCOMPARE(monitor.available(), !expected.isEmpty());
    // An available source gives a figure at once.
    QCOMPARE(monitor.idleMilliseconds().has_value(), !expected.isEmpty());
}

void tst_IdleMonitor::busServiceIdleAndActiveAgain_data()
{
    QTest::addColumn<bool>("mutter");
    QTest::addColumn<qint64>("millisecondsPerUnit");
    QTest::newRow("GNOME's idle monitor, in milliseconds") << true << qint64(1);
    QTest::newRow("the freedesktop screen saver, in seconds") << false << qint64(1000);
}

void tst_IdleMonitor::busServiceIdleAndActiveAgain()
{
    QFETCH(bool, mutter);
    QFETCH(qint64, millisecondsPerUnit);
    const QString method = mutter ? QStringLiteral("GetIdletime") : QStringLiteral("GetSessionIdleTime");
    constexpr qint64 TenMinutes = 600000;

    PrivateBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.error()));
    std::unique_ptr<DBusMock> service = mutter ? mutterMock(bus) : screenSaverMock(bus);
    QVERIFY2(service->isRunning(), qPrintable(service->error()));
    // Probing one service directly skips X11 and the order of choice.
    IdleMonitor monitor(DBusIdleSource::probe(
        bus.connect(), mutter ? DBusIdleSource::Service::MutterIdleMonitor : DBusIdleSource::Service::ScreenSaver));
    QVERIFY(monitor.available());
    // Readings every 50 ms instead of waiting for the ten minutes to be possible.
    monitor.setLongestWait(50);
    QSignalSpy idle(&monitor, &IdleMonitor::idleFor);
    QSignalSpy active(&monitor, &IdleMonitor::activeAgain);
    QVERIFY(monitor.start(TenMinutes));
    QCOMPARE(monitor.threshold(), TenMinutes);
    const auto readings = [&] { return service->calls(method).size(); };

    qsizetype before = readings();
    // Three or more readings made before any figure is set raise no idleFor.
    QTRY_VERIFY(readings() >= before + 3);
    QCOMPARE(idle.size(), 0);

    // Dividing sends 600 for the screen saver's seconds and 600000 for Mutter's milliseconds, and
    // both must read as exactly the threshold.
    answer(*service, mutter, TenMinutes / millisecondsPerUnit);
    QTRY_COMPARE(idle.size(), 1);
    // A figure equal to the threshold already counts as idle.
    QCOMPARE(idle.at(0).at(0).toLongLong(), TenMinutes);
    QCOMPARE(monitor.idleMilliseconds(), std::optional<qint64>(TenMinutes));

    // Still idle five seconds later, which raises no second idleFor and no activeAgain.
    answer(*service, mutter, (TenMinutes + 5000) / millisecondsPerUnit);
    before = readings();
    QTRY_VERIFY(readings() >= before + 3);
    QCOMPARE(idle.size(), 1);
    QCOMPARE(active.size(), 0);

    // Two seconds, below the threshold, ends idleness once, and twenty minutes then makes it idle
    // again.
    answer(*service, mutter, 2000 / millisecondsPerUnit);
    QTRY_COMPARE(active.size(), 1);
    QCOMPARE(idle.size(), 1);
    answer(*service, mutter, 2 * TenMinutes / millisecondsPerUnit);
    QTRY_COMPARE(idle.size(), 2);

    // A service that goes away tells nothing, and nothing is made of it.
    service.reset();
    QTRY_VERIFY(!monitor.idleMilliseconds());
    // Losing the source does not end the watch.
    QVERIFY(monitor.isWatching());
    QCOMPARE(idle.size(), 2);
    QCOMPARE(active.size(), 1);
}

void tst_IdleMonitor::readsNoMoreOftenThanNeeded()
{
    PrivateBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.error()));
    std::unique_ptr<DBusMock> service = screenSaverMock(bus);
    QVERIFY2(service->isRunning(), qPrintable(service->error()));
    IdleMonitor monitor(DBusIdleSource::probe(bus.connect(), DBusIdleSource::Service::ScreenSaver));
    // By default the longest wait between readings is one minute.
    QCOMPARE(monitor.longestWait(), 60000);
    // Calls made by probe are cleared, so only the readings of start are counted.
    service->clearCalls();

    // Ten minutes can first be idle in ten minutes: one reading at the start, the next a minute later.
    QVERIFY(monitor.start(600000));
    QTRY_COMPARE(service->calls(QStringLiteral("GetSessionIdleTime")).size(), 1);
    // Still one call after 1.5 s shows there is no short fixed beat of readings.
    QTest::qWait(1500);
    QCOMPARE(service->calls(QStringLiteral("GetSessionIdleTime")).size(), 1);

    monitor.setLongestWait(50);
    // Starting again takes the 50 ms cap, so readings come quickly until stop.
    QVERIFY(monitor.start(600000));
    QTRY_VERIFY(service->calls(QStringLiteral("GetSessionIdleTime")).size() >= 4);
    monitor.stop();
    const qsizetype stopped = service->calls(QStringLiteral("GetSessionIdleTime")).size();
    // 300 ms spans six 50 ms waits, so any timer left running would have read by then.
    QTest::qWait(300);
    QCOMPARE(service->calls(QStringLiteral("GetSessionIdleTime")).size(), stopped);
}

void tst_IdleMonitor::withoutASource()
{
    // A null source leaves the monitor unavailable, with no name and no figure.
    IdleMonitor monitor(nullptr);
    QSignalSpy idle(&monitor, &IdleMonitor::idleFor);
    QVERIFY(!monitor.available());
    QCOMPARE(monitor.sourceName(), QString());
    QVERIFY(!monitor.idleMilliseconds());
    QVERIFY(!monitor.start(60000));
    QVERIFY(!monitor.isWatching());
    QCOMPARE(IdleMonitor::unavailableText(),
             QStringLiteral("This desktop does not tell how long it has been idle, so Vesperon cannot wait for it."));

    // Nor a threshold of nothing, with a source.
    IdleMonitor x11(X11IdleSource::connect(m_x11->display()));
    // A zero threshold is refused even with a working source.
    QVERIFY(!x11.start(0));
    QVERIFY(!x11.isWatching());
    QCoreApplication::processEvents();
    QCOMPARE(idle.size(), 0);
}

// Runs the tests under a QCoreApplication, since they need an event loop but no GUI.
QTEST_GUILESS_MAIN(tst_IdleMonitor)
#include "tst_idlemonitor.moc"
