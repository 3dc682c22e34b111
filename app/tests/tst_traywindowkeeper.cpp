// SPDX-License-Identifier: GPL-3.0-or-later
#include <manualtimesource.h>
#include <traywindowkeeper.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

namespace {
enum class State { ShownActive, ShownCovered, Minimised, HiddenInTray };

QString nameOf(State state)
{
    switch (state) {
    case State::ShownActive:
        return QStringLiteral("shown and active");
    case State::ShownCovered:
        return QStringLiteral("shown behind another window");
    case State::Minimised:
        return QStringLiteral("minimised");
    case State::HiddenInTray:
        return QStringLiteral("hidden in the tray");
    }
    return {};
}
} // namespace

Q_DECLARE_METATYPE(State)

// A window and its tray icon: a plain window on the offscreen platform, where minimising and
// activating are reported as a window system reports them.
class tst_TrayWindowKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void iconClick_data();
    void iconClick();
    void minimisedWindowFollowsTheTray_data();
    void minimisedWindowFollowsTheTray();
    void secondClickOfADoubleClickChangesNothing();
    void clickThatTookTheFocusPutsAway();
    void putAwayAndBringForward_data();
    void putAwayAndBringForward();
    void closedWindowStaysClosedWhenTheTrayGoes();

private:
    struct Setup
    {
        ManualTimeSource time{QDateTime(QDate(2026, 12, 10), QTime(12, 0))};
        QWidget window;
        QWidget other;
        TrayWindowKeeper keeper{&window, &time};
    };
    void bringInto(Setup &s, State state, bool inTray);
    State stateOf(const Setup &s) const;
};

void tst_TrayWindowKeeper::init()
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
}

void tst_TrayWindowKeeper::bringInto(Setup &s, State state, bool inTray)
{
    s.window.setWindowTitle(QStringLiteral("The Vesperon"));
    s.keeper.setInTray(inTray);
    s.window.show();
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    if (state == State::ShownActive)
        return;
    // As a window manager does, the focus goes to another window when this one is minimised.
    s.other.show();
    s.other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.other));
    switch (state) {
    case State::ShownActive:
    case State::ShownCovered:
        break;
    case State::Minimised:
        s.keeper.setInTray(false);
        s.window.showMinimized();
        QTRY_VERIFY(s.window.windowState() & Qt::WindowMinimized);
        s.keeper.setInTray(inTray);
        if (inTray)
            QTRY_VERIFY(s.keeper.isHiddenInTray());
        break;
    case State::HiddenInTray:
        QVERIFY(inTray);
        s.window.showMinimized();
        QTRY_VERIFY(s.keeper.isHiddenInTray());
        break;
    }
    // The user's next click comes a second later.
    s.time.advance(1000);
}

State tst_TrayWindowKeeper::stateOf(const Setup &s) const
{
    if (s.keeper.isHiddenInTray() && !s.window.isVisible())
        return State::HiddenInTray;
    if (s.window.isVisible() && (s.window.windowState() & Qt::WindowMinimized))
        return State::Minimised;
    return s.window.isActiveWindow() ? State::ShownActive : State::ShownCovered;
}

void tst_TrayWindowKeeper::iconClick_data()
{
    QTest::addColumn<State>("before");
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<State>("after");
    QTest::newRow("active, tray: into the tray") << State::ShownActive << true << State::HiddenInTray;
    QTest::newRow("active, no tray: minimised") << State::ShownActive << false << State::Minimised;
    QTest::newRow("covered, tray: to the front") << State::ShownCovered << true << State::ShownActive;
    QTest::newRow("covered, no tray: to the front") << State::ShownCovered << false << State::ShownActive;
    QTest::newRow("minimised, no tray: to the front") << State::Minimised << false << State::ShownActive;
    QTest::newRow("hidden in the tray: to the front") << State::HiddenInTray << true << State::ShownActive;
}

void tst_TrayWindowKeeper::iconClick()
{
    QFETCH(State, before);
    QFETCH(bool, inTray);
    Setup s;
    bringInto(s, before, inTray);
    QCOMPARE(nameOf(stateOf(s)), nameOf(before));
    s.keeper.iconClicked();
    QFETCH(State, after);
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(after));
    QCOMPARE(s.keeper.isWindowShown(), after == State::ShownActive);
}

void tst_TrayWindowKeeper::minimisedWindowFollowsTheTray_data()
{
    QTest::addColumn<State>("before");
    QTest::addColumn<bool>("trayComes");
    QTest::addColumn<State>("after");
    QTest::newRow("minimised, a tray comes: into it") << State::Minimised << true << State::HiddenInTray;
    QTest::newRow("in the tray, it goes: minimised") << State::HiddenInTray << false << State::Minimised;
    QTest::newRow("shown, a tray comes: stays") << State::ShownActive << true << State::ShownActive;
    QTest::newRow("shown, the tray goes: stays") << State::ShownActive << false << State::ShownActive;
}

// A minimised window is never lost: it is in the taskbar or in the tray.
void tst_TrayWindowKeeper::minimisedWindowFollowsTheTray()
{
    QFETCH(State, before);
    QFETCH(bool, trayComes);
    Setup s;
    bringInto(s, before, !trayComes);
    s.keeper.setInTray(trayComes);
    QFETCH(State, after);
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(after));
}

void tst_TrayWindowKeeper::secondClickOfADoubleClickChangesNothing()
{
    Setup s;
    bringInto(s, State::HiddenInTray, true);
    s.keeper.iconClicked();
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(State::ShownActive));
    s.time.advance(399);
    s.keeper.iconClicked();
    QCoreApplication::processEvents();
    QCOMPARE(nameOf(stateOf(s)), nameOf(State::ShownActive));
    s.time.advance(400);
    s.keeper.iconClicked();
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(State::HiddenInTray));
}

// The tray's panel took the focus from the active window with the click itself.
void tst_TrayWindowKeeper::clickThatTookTheFocusPutsAway()
{
    Setup s;
    bringInto(s, State::ShownActive, true);
    s.other.show();
    s.other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.other));
    s.time.advance(150);
    s.keeper.iconClicked();
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(State::HiddenInTray));
}

void tst_TrayWindowKeeper::putAwayAndBringForward_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<State>("away");
    QTest::newRow("tray") << true << State::HiddenInTray;
    QTest::newRow("no tray") << false << State::Minimised;
}

void tst_TrayWindowKeeper::putAwayAndBringForward()
{
    QFETCH(bool, inTray);
    Setup s;
    bringInto(s, State::ShownCovered, inTray);
    s.keeper.putAway();
    QFETCH(State, away);
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(away));
    QVERIFY(!s.keeper.isWindowShown());
    s.keeper.bringForward();
    QTRY_COMPARE(nameOf(stateOf(s)), nameOf(State::ShownActive));
    QVERIFY(s.keeper.isWindowShown());
}

void tst_TrayWindowKeeper::closedWindowStaysClosedWhenTheTrayGoes()
{
    Setup s;
    bringInto(s, State::ShownActive, true);
    s.window.close();
    s.keeper.setInTray(false);
    QCoreApplication::processEvents();
    QVERIFY(!s.window.isVisible());
}

QTEST_MAIN(tst_TrayWindowKeeper)
#include "tst_traywindowkeeper.moc"
