// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfacestandin.h"

#include <traymenu.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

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
    void dailyItems_data();
    void dailyItems();
    void programChosen();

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

void tst_TrayMenu::dailyItems_data()
{
    QTest::addColumn<QString>("daily");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("none") << ""
                          << ""
                          << "";
    QTest::newRow("shut down") << "shutdown 23:30"
                               << "Skip the next daily shut down"
                               << "Cancel the daily shut down";
    QTest::newRow("restart") << "restart 07:05"
                             << "Skip the next daily restart"
                             << "Cancel the daily restart";
}

void tst_TrayMenu::dailyItems()
{
    QFETCH(QString, daily);
    QFETCH(QString, skip);
    QFETCH(QString, cancel);
    Setup s;
    s.surface.setDaily(daily);
    s.open();
    QCOMPARE(s.action("skipDaily")->isVisible(), !daily.isEmpty());
    QCOMPARE(s.action("cancelDaily")->isVisible(), !daily.isEmpty());
    if (daily.isEmpty())
        return;
    QCOMPARE(s.action("skipDaily")->text(), skip);
    QCOMPARE(s.action("cancelDaily")->text(), cancel);
    QSignalSpy skipped(&s.surface, &CountdownSurface::skipDailyAsked);
    QSignalSpy cancelled(&s.surface, &CountdownSurface::cancelDailyAsked);
    s.action("skipDaily")->trigger();
    QCOMPARE((QList<int>{int(skipped.count()), int(cancelled.count())}), (QList<int>{1, 0}));
    s.action("cancelDaily")->trigger();
    QCOMPARE((QList<int>{int(skipped.count()), int(cancelled.count())}), (QList<int>{1, 1}));
    s.surface.setDaily(QString());
    QVERIFY(!s.action("skipDaily")->isVisible());
}

// The dialog lists this user's programs with a process of the test's own among them; the one
// chosen with the keys is asked for by its id.
void tst_TrayMenu::programChosen()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("/usr/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(sleeper.waitForStarted(5000));
    const QString pid = QString::number(sleeper.processId());
    Setup s;
    QSignalSpy asked(&s.surface, &CountdownSurface::armWhenEndsAsked);
    s.action("whenProgramEnds")->trigger();
    QDialog *chooser = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("processChooser") && widget->isVisible())
            chooser = qobject_cast<QDialog *>(widget);
    }
    QVERIFY(chooser);
    auto *list = chooser->findChild<QTreeWidget *>(QStringLiteral("processes"));
    QVERIFY(list);
    QPushButton *ok = chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());
    const QList<QTreeWidgetItem *> found = list->findItems(pid, Qt::MatchExactly, 1);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->text(0), QStringLiteral("sleep"));
    // Own Vesperon is not offered.
    QVERIFY(list->findItems(QString::number(QCoreApplication::applicationPid()), Qt::MatchExactly, 1).isEmpty());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    while (list->currentItem() != found.first()
           && list->currentItem() != list->topLevelItem(list->topLevelItemCount() - 1))
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem(), found.first());
    QVERIFY(ok->isEnabled());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toLongLong(), sleeper.processId());
    sleeper.kill();
    sleeper.waitForFinished(5000);
}

QTEST_MAIN(tst_TrayMenu)
#include "tst_traymenu.moc"
