// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfacestandin.h"

#include <traymenu.h>

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {
const QDateTime Deadline(QDate(2026, 12, 10), QTime(23, 30));
} // namespace

// The tray icon's menu, driven through the countdown surface as the window would drive it.
class tst_TrayMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void openMenuFollowsEachSecond();
    void actions_data();
    void actions();

private:
    struct Setup
    {
        CountdownSurface surface;
        SurfaceStandIn standIn{surface};
        bool shown = true;
        QStringList window;
        TrayMenu menu{surface, {[this] { return shown; }, [this] { window << QStringLiteral("put away"); }}};

        QAction *action(const char *name) const { return menu.menu()->findChild<QAction *>(QLatin1String(name)); }
        void open() const { Q_EMIT menu.menu()->aboutToShow(); }
    };
};

void tst_TrayMenu::texts_data()
{
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("showWindow");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("canPostpone");
    QTest::addColumn<bool>("canCancel");
    QTest::addColumn<bool>("canRetry");
    QTest::newRow("disarmed, shown") << "disarmed" << true << "Hide the window"
                                     << "Not armed" << false << false << false;
    QTest::newRow("disarmed, hidden") << "disarmed" << false << "Show the window"
                                      << "Not armed" << false << false << false;
    QTest::newRow("shut down armed") << "shutdown" << true << "Hide the window"
                                     << "Shut-Down in 01:20:00" << true << true << false;
    QTest::newRow("restart armed, days") << "restart" << false << "Show the window"
                                         << "Restart in 1 Tg. 00:00:05" << true << true << false;
    QTest::newRow("postponed") << "postponed" << true << "Hide the window"
                               << "Shut-Down in 01:30:00" << true << true << false;
    QTest::newRow("shutting down") << "started" << true << "Hide the window"
                                   << "Shutting down now" << false << true << false;
    QTest::newRow("refused") << "refused" << true << "Hide the window"
                             << "Shut down refused: another user is logged in" << false << true << true;
    QTest::newRow("disarmed again") << "disarmed again" << true << "Hide the window"
                                    << "Not armed" << false << false << false;
}

void tst_TrayMenu::texts()
{
    QFETCH(QString, countdown);
    QFETCH(bool, shown);
    Setup s;
    s.shown = shown;
    if (countdown == QLatin1String("shutdown") || countdown == QLatin1String("postponed")
        || countdown == QLatin1String("started") || countdown == QLatin1String("refused")
        || countdown == QLatin1String("disarmed again"))
        s.surface.reportArmed(CountdownSurface::Action::ShutDown, Deadline, 4800);
    if (countdown == QLatin1String("restart"))
        s.surface.reportArmed(CountdownSurface::Action::Restart, Deadline, 86405);
    if (countdown == QLatin1String("postponed"))
        s.surface.reportPostponed(Deadline.addSecs(600), 5400);
    if (countdown == QLatin1String("started") || countdown == QLatin1String("refused")) {
        s.surface.reportTick(0);
        s.surface.reportActionStarted();
    }
    if (countdown == QLatin1String("refused"))
        s.surface.reportActionAnswered(false, QStringLiteral("another user is logged in"));
    if (countdown == QLatin1String("disarmed again"))
        s.surface.reportDisarmed();
    s.open();
    QTEST(s.action("showWindow")->text(), "showWindow");
    QTEST(s.action("armedState")->text(), "state");
    QVERIFY(!s.action("armedState")->isEnabled());
    QTEST(s.action("postpone")->isEnabled(), "canPostpone");
    QTEST(s.action("cancelCountdown")->isEnabled(), "canCancel");
    QTEST(s.action("retry")->isVisible(), "canRetry");
    QVERIFY(s.action("exit")->isEnabled());
}

void tst_TrayMenu::openMenuFollowsEachSecond()
{
    Setup s;
    s.surface.reportArmed(CountdownSurface::Action::Restart, Deadline, 61);
    s.open();
    QCOMPARE(s.action("armedState")->text(), QStringLiteral("Restart in 00:01:01"));
    s.surface.reportTick(60);
    QCOMPARE(s.action("armedState")->text(), QStringLiteral("Restart in 00:01:00"));
    Q_EMIT s.menu.menu()->aboutToHide();
    s.surface.reportTick(59);
    s.open();
    QCOMPARE(s.action("armedState")->text(), QStringLiteral("Restart in 00:00:59"));
}

void tst_TrayMenu::actions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("window");
    QTest::newRow("show") << "showWindow" << false << QStringList{"activate"} << QStringList();
    QTest::newRow("hide") << "showWindow" << true << QStringList() << QStringList{"put away"};
    QTest::newRow("postpone") << "postpone" << true << QStringList{"postpone 600"} << QStringList();
    QTest::newRow("cancel") << "cancelCountdown" << true << QStringList{"disarm"} << QStringList();
    QTest::newRow("try again") << "retry" << true << QStringList{"retry"} << QStringList();
    QTest::newRow("exit") << "exit" << true << QStringList{"exit"} << QStringList();
}

void tst_TrayMenu::actions()
{
    QFETCH(QString, action);
    QFETCH(bool, shown);
    Setup s;
    s.shown = shown;
    s.surface.reportArmed(CountdownSurface::Action::ShutDown, Deadline, 4800);
    s.open();
    s.action(qPrintable(action))->trigger();
    QTEST(s.standIn.requests, "asked");
    QTEST(s.window, "window");
}

QTEST_MAIN(tst_TrayMenu)
#include "tst_traymenu.moc"
