// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowfixture.h"

#include <sessionanswer.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>

using namespace MainWindowTest;

// The countdown as the main window shows it: the text under the clock, the blinking tray icon,
// the warnings played to their end, the refusal box that disarms, ExecuteKillJob with its final
// sound and request, nested ticks turned away, and the catch-up when the machine wakes.
class tst_WindowCountdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tenMinuteCountdown();
    void trayTipTellsTheTimeLeft();
    void refusedDeadlines_data();
    void refusedDeadlines();
    void restartAtTheDeadline();
    void failingPlayerNeverHoldsTheDeadline();
    void switchingKeepsWarningsAndRearmingRepeatsThem();
    void nestedTicksAreTurnedAway();
    void resumeCatchesUpAtOnce();
    void ticksFallInStepWithTheSeconds();
    void aRefusalIsSaidAndAskedAgain_data();
    void aRefusalIsSaidAndAskedAgain();
    void spansAreRealTimeOverTheClockChanges_data();
    void spansAreRealTimeOverTheClockChanges();
    void aScreenReaderReadsTheRestAndTheWarnings();
    void postponingTakesTheWarningBack();
};

void tst_WindowCountdown::tenMinuteCountdown()
{
    Fixture f(QTime(12, 0));
    f.setDeadline(600);
    f.arm(0);
    QVERIFY(Access::timTControl(*f.window)->isActive());
    QCOMPARE(Access::timTControl(*f.window)->interval(), 1000);
    QVERIFY(!f.pistol()->isHidden());
    QCOMPARE(Access::tamselClock(*f.window)->property("Picture").value<QImage>(), Access::imgSkull(*f.window, 1));

    QList<qint16> icons;
    QStringList texts;
    while (Access::timTControl(*f.window)->isActive() && texts.size() < 2000) {
        f.tick();
        if (texts.isEmpty() || texts.last() != f.remainsText()) {
            texts.append(f.remainsText());
            icons.append(Access::sysTray(*f.window)->imagenumber());
        }
    }
    // Once a second from the rounded current second down to zero.
    QCOMPARE(texts.first(), QStringLiteral("Time until Shutdown: 00:10:00"));
    QVERIFY(texts.contains(QStringLiteral("Time until Shutdown: 00:03:00")));
    // The tick that finds nothing left shows "SHUTDOWN!" at once.
    QCOMPARE(texts.at(texts.size() - 2), QStringLiteral("Time until Shutdown: 00:00:01"));
    QCOMPARE(texts.last(), QStringLiteral("SHUTDOWN!"));
    QCOMPARE(texts.size(), 601);
    for (int i = 1; i < icons.size() - 1; ++i)
        QVERIFY(icons[i] != icons[i - 1]);
    QCOMPARE(f.played(), (QStringList{"s3mins.wav (wait)", "s1min.wav (wait)", "s0mdown.wav (wait)"}));
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
    QCOMPARE(Access::tamselClock(*f.window)->property("ShowActualTime").toBool(), false);
    QVERIFY(f.option(0)->isChecked());
}

// The tray icon's tip: the title, while counting down followed by the time left that the window
// shows, and by the caution when one is given.
void tst_WindowCountdown::trayTipTellsTheTimeLeft()
{
    const QString caution = QStringLiteral("the system may refuse to restart: this user is not permitted");
    Fixture f(QTime(12, 0));
    const auto tip = [&f] { return Access::sysTray(*f.window)->toolTip(); };
    QCOMPARE(tip(), QStringLiteral("The Vesperon"));
    f.setDeadline(4800, 1);
    f.arm(1);
    QCOMPARE(tip(), QStringLiteral("The Vesperon - 1 Tg. 01:20:00 left"));
    f.window->surface().setCaution(QStringLiteral("permission"), caution);
    QCOMPARE(tip(), QStringLiteral("The Vesperon - 1 Tg. 01:20:00 left - ") + caution);
    for (int i = 0; i < 4; ++i) {
        f.tick();
        QCOMPARE(tip(),
                 QStringLiteral("The Vesperon - ") + f.remainsText().mid(QStringLiteral("Time until Restart: ").size())
                     + QStringLiteral(" left - ") + caution);
    }
    f.window->surface().setCaution(QStringLiteral("permission"), QString());
    QVERIFY(tip().endsWith(QStringLiteral(" left")));
    f.option(2)->click();
    QCOMPARE(tip(), QStringLiteral("The Vesperon"));

    f.setDeadline(30);
    f.arm(0);
    f.run(30);
    QCOMPARE(f.remainsText(), QStringLiteral("SHUTDOWN!"));
    QCOMPARE(tip(), QStringLiteral("The Vesperon"));
}

void tst_WindowCountdown::refusedDeadlines_data()
{
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<int>("secondsFromStart");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("boxes");
    const QStringList refusal{QStringLiteral("*** Invalid Date/Time-Entries! ***")};
    QTest::newRow("a second ago") << QVariant(Today) << -1 << QString() << refusal;
    QTest::newRow("yesterday") << QVariant(Today.addDays(-1)) << 3600 << QString() << refusal;
    QTest::newRow("not a date") << QVariant(QStringLiteral("tomorrow-ish")) << 3600 << QString() << refusal;
    QTest::newRow("/NOMSG: no box, disarmed all the same") << QVariant(Today) << -1 << "/NOMSG" << QStringList();
}

void tst_WindowCountdown::refusedDeadlines()
{
    QFETCH(QVariant, date);
    QFETCH(int, secondsFromStart);
    QFETCH(QString, arguments);
    Fixture f(QTime(15, 0), arguments);
    f.setDeadline(secondsFromStart);
    Access::dateEdit(*f.window)->setProperty("Value", date);
    f.arm(1);
    f.tick();
    QTEST(f.boxes, "boxes");
    QVERIFY(f.option(2)->isChecked());
    QVERIFY(!Access::timTControl(*f.window)->isActive());
    QVERIFY(f.pistol()->isHidden());
    QCOMPARE(Access::sysTray(*f.window)->imagenumber(), qint16(1));
    QCOMPARE(f.played(), QStringList{QStringLiteral("ssurvive.wav")});
    QCOMPARE(f.requests(), QString());
}

void tst_WindowCountdown::restartAtTheDeadline()
{
    Fixture f(QTime(8, 0));
    f.setDeadline(3);
    f.arm(1);
    f.run(4);
    QCOMPARE(f.remainsText(), QStringLiteral("RESTARTING ..."));
    QCOMPARE(f.played(), QStringList{QStringLiteral("s0mdown.wav (wait)")});
    QCOMPARE(f.session.steps().back().flags, 6u);
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force restart"));
}

void tst_WindowCountdown::failingPlayerNeverHoldsTheDeadline()
{
    // No sound library: the warnings and the final sound pass over the failure without a box,
    // which nobody might answer (the hook would, a real box waits).
    Fixture f(QTime(9, 0));
    f.setDeadline(200);
    f.arm(0);
    f.player.failNext(1000, {1, QStringLiteral("The audio player could not be started.")});
    f.answer = QMessageBox::Retry;
    f.run(201);
    QCOMPARE(f.boxes, QStringList());
    QCOMPARE(f.played(), (QStringList{"s3mins.wav (wait)", "s1min.wav (wait)", "s0mdown.wav (wait)"}));
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
}

void tst_WindowCountdown::switchingKeepsWarningsAndRearmingRepeatsThem()
{
    Fixture f(QTime(10, 0));
    f.setDeadline(170);
    f.arm(0);
    f.tick();
    QCOMPARE(f.played(), QStringList{QStringLiteral("s3mins.wav (wait)")});
    f.arm(1); // straight to "Restart": armed again, the warning stays given
    QCOMPARE(Access::sysTray(*f.window)->imagenumber(), qint16(2));
    f.run(2);
    QVERIFY(f.played().isEmpty());
    QVERIFY(f.remainsText().startsWith(QStringLiteral("Time until Restart: ")));
    QVERIFY(Access::countdown(*f.window).blnWarned3Min());

    f.arm(2);
    QVERIFY(!Access::countdown(*f.window).blnWarned3Min());
    f.arm(0);
    f.run(1);
    QCOMPARE(f.played(), QStringList{QStringLiteral("s3mins.wav (wait)")});
}

void tst_WindowCountdown::nestedTicksAreTurnedAway()
{
    Fixture f(QTime(10, 0));
    f.setDeadline(-5);
    f.arm(0);
    int nested = 0;
    MessageBoxHook::setHandler([&](const MessageBoxRequest &request) {
        f.boxes.append(request.text);
        // The timer keeps firing while the box is open.
        for (int i = 0; i < 4; ++i) {
            f.time.advance(500);
            Access::timTControl_Timer(*f.window);
            ++nested;
        }
        return QMessageBox::Ok;
    });
    f.tick();
    QCOMPARE(nested, 4);
    QCOMPARE(f.boxes.size(), 1);
    QVERIFY(f.option(2)->isChecked());
}

void tst_WindowCountdown::resumeCatchesUpAtOnce()
{
    Fixture f(QTime(12, 0));
    f.setDeadline(600);
    f.arm(0);
    f.run(2);
    f.time.advance(7200 * 1000);
    f.window->resumedFromSleep(); // before the timer fires again
    // A deadline that passed while armed is carried out, not refused.
    QVERIFY(f.boxes.isEmpty());
    QCOMPARE(f.remainsText(), QStringLiteral("SHUTDOWN!"));
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
    f.run(5); // acted once: the timer stopped
    f.window->resumedFromSleep();
    QCOMPARE(f.session.steps().size(), size_t(2));

    Fixture disarmed(QTime(12, 0));
    disarmed.window->resumedFromSleep();
    QCOMPARE(disarmed.requests(), QString());
    QVERIFY(disarmed.boxes.isEmpty());
}

// Armed late in a second, the first tick comes half a second later and moves the ticks that follow
// to just after each second begins: the timer wakes once a second, as the rest and the hands change.
void tst_WindowCountdown::ticksFallInStepWithTheSeconds()
{
    Fixture f(QTime(12, 0, 0, 800));
    f.setDeadline(600);
    f.arm(0);
    QTimer *timer = Access::timTControl(*f.window);
    auto *step = f.window->findChild<QTimer *>(QStringLiteral("tickStep"));
    QVERIFY(step);
    QVERIFY(step->isActive());
    QCOMPARE(step->interval(), 500);
    const auto fire = [](QTimer *t) {
        if (t->isSingleShot())
            t->stop(); // as a single shot does when it fires
        QVERIFY(QMetaObject::invokeMethod(t, "timeout"));
    };

    // The first tick at 12:00:01.300 shows the rest and is 298 ms out of step.
    f.time.advance(500);
    fire(step);
    QCOMPARE(f.remainsText(), QStringLiteral("Time until Shutdown: 00:09:59"));
    QVERIFY(step->isActive());
    QCOMPARE(step->interval(), 702);

    // At 12:00:02.002 the new second is processed as it begins; the timer counts its second from there.
    f.time.advance(702);
    fire(step);
    QCOMPARE(f.remainsText(), QStringLiteral("Time until Shutdown: 00:09:58"));
    QVERIFY(!step->isActive());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(timer->remainingTime() > 900);

    // In step, each wake-up processes a second and the timer stays as it is.
    f.time.advance(1000);
    fire(timer);
    QCOMPARE(f.remainsText(), QStringLiteral("Time until Shutdown: 00:09:57"));
    QVERIFY(!step->isActive());
    // A drift beyond the tolerance is put back; disarming stops both timers.
    f.time.advance(1030);
    fire(timer);
    QCOMPARE(f.remainsText(), QStringLiteral("Time until Shutdown: 00:09:56"));
    QVERIFY(step->isActive());
    QCOMPARE(step->interval(), 970);
    f.option(2)->click();
    QVERIFY(!timer->isActive());
    QVERIFY(!step->isActive());
}

// In Berlin's time zone (the test runs there): a deadline armed from a span or a date and time
// acts when its real time has run out, and the rest shown is real time, whatever the wall clock
// does in between.
void tst_WindowCountdown::spansAreRealTimeOverTheClockChanges_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("deadline");
    QTest::addColumn<qint64>("remaining");
    const QDateTime autumn = QDateTime(QDate(2027, 10, 31), QTime(0, 58, 30), Qt::UTC).toLocalTime();
    QTest::newRow("in 2 minutes, 90 s before the clocks fall back") << autumn << autumn.addSecs(120) << qint64(120);
    QTest::newRow("in 61 minutes, from the same moment") << autumn << autumn.addSecs(3660) << qint64(3660);
    const QDateTime winter(QDate(2027, 1, 10), QTime(12, 0));
    QTest::newRow("in winter, a deadline in summer") << winter << QDateTime(QDate(2027, 7, 1), QTime(12, 0))
                                                     << winter.secsTo(QDateTime(QDate(2027, 7, 1), QTime(12, 0)));
}

void tst_WindowCountdown::spansAreRealTimeOverTheClockChanges()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, deadline);
    QFETCH(qint64, remaining);
    Fixture f(start);
    QCOMPARE(f.window->surface().arm(Countdown::Action::ShutDown, deadline), QString());
    f.player.clear();
    f.run(1);
    QCOMPARE(f.window->surface().remaining(), remaining - 1);
    if (remaining > 4000)
        return;
    qint64 seconds = 1;
    while (f.requests().isEmpty() && seconds < remaining + 10) {
        f.run(1);
        ++seconds;
    }
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, force shut down"));
    QCOMPARE(seconds, remaining);
}

// The label under the clock is "Time left" to a screen reader, with the text it shows as its
// description; a warning and the deadline become its name. (The name-change events that a reader
// hears are checked through AT-SPI, test_accessibility.)
void tst_WindowCountdown::aScreenReaderReadsTheRestAndTheWarnings()
{
    Fixture f(QTime(12, 0));
    auto *remains = f.window->findChild<QLabel *>(QStringLiteral("lblRemains"));
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(remains);
    QCOMPARE(reader->role(), QAccessible::StaticText);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Time left"));
    QCOMPARE(reader->text(QAccessible::Description), QString());

    f.setDeadline(200);
    f.arm(0);
    QStringList names;
    while (Access::timTControl(*f.window)->isActive()) {
        f.tick();
        QCOMPARE(reader->text(QAccessible::Description), f.remainsText());
        if (f.remainsText() == QStringLiteral("Time until Shutdown: 00:03:00"))
            QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Warning: 3 minutes left"));
        if (names.isEmpty() || names.last() != reader->text(QAccessible::Name))
            names.append(reader->text(QAccessible::Name));
    }
    QCOMPARE(names,
             (QStringList{"Time left", "Warning: 3 minutes left", "Warning: 1 minute left", "Deadline reached"}));
    QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("SHUTDOWN!"));

    f.arm(2);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Time left"));
    QCOMPARE(reader->text(QAccessible::Description), QString());
}

void tst_WindowCountdown::postponingTakesTheWarningBack()
{
    Fixture f(QTime(12, 0));
    auto *remains = f.window->findChild<QLabel *>(QStringLiteral("lblRemains"));
    f.setDeadline(100);
    f.arm(1);
    f.tick();
    QCOMPARE(remains->accessibleName(), QStringLiteral("Warning: 3 minutes left"));
    f.run(40);
    QCOMPARE(remains->accessibleName(), QStringLiteral("Warning: 1 minute left"));
    QCOMPARE(f.window->surface().postpone(600), QString());
    QCOMPARE(remains->accessibleName(), QStringLiteral("Time left"));
    f.tick();
    QCOMPARE(remains->accessibleName(), QStringLiteral("Time left"));
    QCOMPARE(remains->accessibleDescription(), f.remainsText());
}

// The system refuses the armed action at the deadline: the refusal is said under the clock and in
// the tray icon's tip, the countdown stays stopped, and asking again makes the request once more.
void tst_WindowCountdown::aRefusalIsSaidAndAskedAgain_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("a password wanted") << 0 << int(SessionAnswer::Kind::AuthenticationRequired)
                                       << "Shut down refused: authentication is required";
    QTest::newRow("not permitted") << 1 << int(SessionAnswer::Kind::NotPermitted)
                                   << "Restart refused: this user is not permitted";
    QTest::newRow("no answer") << 0 << int(SessionAnswer::Kind::NoAnswer)
                               << "Shut down refused: the system did not answer";
}

void tst_WindowCountdown::aRefusalIsSaidAndAskedAgain()
{
    QFETCH(int, option);
    QFETCH(int, kind);
    QFETCH(QString, said);
    Fixture f(QTime(12, 0));
    f.session.answerWith({SessionAnswer::refused(SessionAnswer::Kind(kind)), SessionAnswer::done()});
    f.setDeadline(5);
    f.arm(option);
    f.run(6);
    QCOMPARE(f.remainsText(), said);
    QVERIFY(!Access::timTControl(*f.window)->isActive());
    CountdownSurface &surface = f.window->surface();
    QCOMPARE(surface.refusal(), said.mid(said.indexOf(QLatin1String(": ")) + 2));
    QCOMPARE(Access::sysTray(*f.window)->toolTip(), QStringLiteral("The Vesperon - ") + said);
    const QString request = option == 0 ? QStringLiteral("force shut down") : QStringLiteral("force restart");
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, ") + request);

    QCOMPARE(surface.retry(), QString());
    QCOMPARE(f.requests(), QStringLiteral("enable shutdown privilege, %1, enable shutdown privilege, %1").arg(request));
    QCOMPARE(surface.refusal(), QString());
    QCOMPARE(Access::sysTray(*f.window)->toolTip(), QStringLiteral("The Vesperon"));
    // Nothing refused any more: nothing to ask again.
    QVERIFY(!surface.retry().isEmpty());
}

QTEST_MAIN(tst_WindowCountdown)
#include "tst_windowcountdown.moc"
