#include "DesktopIntegration.h"
#include "FakeTrayIcon.h"
#include "MainWindowHooks.h"
#include "TrayParking.h"
#include "WindowPlacement.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <memory>

// A mouse report from the desktop, milliseconds after the first.
struct Report { QSystemTrayIcon::ActivationReason reason; qint64 at; };
Q_DECLARE_METATYPE(Report)

namespace {

// The real main window with the desktop hooks on a fake tray, as the
// program wires them; bring-to-front calls are counted on the way through.
struct Fixture
{
    Fixture()
    {
        DesktopIntegration::Options options;
        options.makeTrayIcon = [this] {
            auto icon = std::make_unique<FakeTrayIcon>();
            tray = icon.get();
            return icon;
        };
        options.openUrl = [](const QUrl &) { return true; };
        MainWindowHooks hooks;
        DesktopIntegration::fillHooks(hooks, options);
        auto bringToFront = hooks.bringToFront;
        hooks.bringToFront = [this, bringToFront](frmcovercreator &w) {
            ++bringToFrontCalls;
            broughtWhileMinimisedInTray = w.isMinimized() && w.InTray();
            bringToFront(w);
        };
        hooks.endApplication = [] {};
        window = std::make_unique<frmcovercreator>(hooks);
        window->Form_Load();
        integration = &DesktopIntegration::of(*window, options);
    }

    // What the window manager does when the user minimises: a state change only.
    void minimise() { window->setWindowState(window->windowState() | Qt::WindowMinimized); }
    TrayParking &parking() { return integration->parking(); }

    std::unique_ptr<frmcovercreator> window;
    DesktopIntegration *integration = nullptr;
    FakeTrayIcon *tray = nullptr;
    int bringToFrontCalls = 0;
    bool broughtWhileMinimisedInTray = false;
};

// The test's own minimise leaves the flag set on the hidden window; cleared,
// only the program's own minimise can set it again. (A window manager may
// drop it as well when the window is withdrawn.)
void forgetMinimised(frmcovercreator &window)
{
    QVERIFY(!window.isVisible());
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.InTray());
}

} // namespace

class TrayParkingTest : public QObject
{
    Q_OBJECT
private slots:
    void minimising_hides_the_window_behind_an_icon_tipped_kovra_2()
    {
        Fixture f;
        QVERIFY(f.tray);
        QVERIFY(!f.tray->shown);
        f.minimise();
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.window->InTray());
        QVERIFY(f.tray->shown);
        QCOMPARE(f.tray->tip, QStringLiteral("Kovra 2"));
        QVERIFY(!f.tray->icon.isNull());
        QCOMPARE(f.tray->adds, 1);
    }

    void only_a_left_double_click_brings_the_window_back_data()
    {
        QTest::addColumn<QList<Report>>("reports");
        QTest::addColumn<bool>("restored");
        const qint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::newRow("left double-click") << QList<Report>{{QSystemTrayIcon::DoubleClick, 0}} << true;
        QTest::newRow("press then double-click, as the X11 tray reports it")
            << QList<Report>{{QSystemTrayIcon::Trigger, 0}, {QSystemTrayIcon::DoubleClick, 10}} << true;
        QTest::newRow("two left clicks within the double-click time, as panels report them")
            << QList<Report>{{QSystemTrayIcon::Trigger, 0}, {QSystemTrayIcon::Trigger, interval / 2}} << true;
        QTest::newRow("single left click") << QList<Report>{{QSystemTrayIcon::Trigger, 0}} << false;
        QTest::newRow("two left clicks far apart")
            << QList<Report>{{QSystemTrayIcon::Trigger, 0}, {QSystemTrayIcon::Trigger, interval * 3}} << false;
        QTest::newRow("right click") << QList<Report>{{QSystemTrayIcon::Context, 0}} << false;
        QTest::newRow("right double-click")
            << QList<Report>{{QSystemTrayIcon::Context, 0}, {QSystemTrayIcon::Context, 10}} << false;
        QTest::newRow("left click then right click")
            << QList<Report>{{QSystemTrayIcon::Trigger, 0}, {QSystemTrayIcon::Context, 10}} << false;
        QTest::newRow("right click between two left clicks")
            << QList<Report>{{QSystemTrayIcon::Trigger, 0}, {QSystemTrayIcon::Context, 10}, {QSystemTrayIcon::Trigger, 20}}
            << false;
        QTest::newRow("middle click") << QList<Report>{{QSystemTrayIcon::MiddleClick, 0}} << false;
        QTest::newRow("unknown") << QList<Report>{{QSystemTrayIcon::Unknown, 0}} << false;
    }

    void only_a_left_double_click_brings_the_window_back()
    {
        QFETCH(QList<Report>, reports);
        QFETCH(bool, restored);
        Fixture f;
        f.minimise();
        QVERIFY(f.window->InTray());
        for (const Report &r : reports)
            f.parking().trayicon_Activated(r.reason, 100000 + r.at);
        QCOMPARE(f.window->isVisible(), restored);
        QCOMPARE(f.window->InTray(), !restored);
        QCOMPARE(f.tray->shown, !restored);
        QCOMPARE(f.window->isMinimized(), !restored);
    }

    void the_desktops_double_click_report_reaches_the_parking()
    {
        Fixture f;
        f.minimise();
        f.tray->report(QSystemTrayIcon::Context);
        f.tray->report(QSystemTrayIcon::MiddleClick);
        QVERIFY(f.window->InTray());
        f.tray->report(QSystemTrayIcon::DoubleClick);
        QVERIFY(!f.window->InTray());
        QVERIFY(f.window->isVisible());
    }

    void restoring_shows_normal_then_removes_the_icon_then_clears_in_tray()
    {
        Fixture f;
        f.minimise();
        bool visibleAtRemove = false, minimisedAtRemove = true, inTrayAtRemove = false;
        f.tray->onRemove = [&] {
            visibleAtRemove = f.window->isVisible();
            minimisedAtRemove = f.window->isMinimized();
            inTrayAtRemove = f.window->InTray();
        };
        f.tray->report(QSystemTrayIcon::DoubleClick);
        QVERIFY(visibleAtRemove);
        QVERIFY(!minimisedAtRemove);
        QVERIFY(inTrayAtRemove);
        QCOMPARE(f.tray->removes, 1);
        QVERIFY(!f.window->InTray());
        QCOMPARE(f.window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
        // The restored state's resize gives the window its fixed size again.
        QCOMPARE(f.window->size(), f.window->fixedClientSize());
    }

    void restoring_brings_the_window_to_the_front_while_still_minimised()
    {
        Fixture f;
        f.minimise();
        QCOMPARE(f.bringToFrontCalls, 0);
        f.tray->report(QSystemTrayIcon::DoubleClick);
        QVERIFY(f.bringToFrontCalls >= 1);
        QVERIFY(f.broughtWhileMinimisedInTray);
        // Top-most only for the moment of raising.
        QVERIFY(f.window->windowHandle());
        QVERIFY(!(f.window->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    }

    void the_next_minimise_parks_the_window_again()
    {
        Fixture f;
        for (int round = 1; round <= 3; ++round) {
            f.minimise();
            QVERIFY(!f.window->isVisible());
            QVERIFY(f.tray->shown);
            f.tray->report(QSystemTrayIcon::DoubleClick);
            QVERIFY(f.window->isVisible());
            QVERIFY(!f.tray->shown);
            QCOMPARE(f.tray->adds, round);
        }
    }

    void a_double_click_while_the_window_is_shown_does_nothing()
    {
        Fixture f;
        const QRect before = f.window->geometry();
        f.parking().trayicon_Activated(QSystemTrayIcon::DoubleClick, 0);
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.window->InTray());
        QCOMPARE(f.tray->removes, 0);
        QCOMPARE(f.window->geometry(), before);
    }

    void without_a_notification_area_the_window_stays_minimised_in_the_task_bar()
    {
        Fixture f;
        f.tray->available = false;
        f.minimise();
        QVERIFY(f.window->isVisible());
        QVERIFY(f.window->isMinimized());
        QVERIFY(!f.window->InTray());
        QVERIFY(!f.tray->shown);
        QCOMPARE(f.tray->adds, 1);
        // Restored from the task bar like any window; a later minimise asks
        // for the icon again, and parks once a tray host has appeared.
        f.window->setWindowState(Qt::WindowNoState);
        QVERIFY(!f.window->isMinimized());
        QCOMPARE(f.window->size(), f.window->fixedClientSize());
        f.tray->available = true;
        f.minimise();
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.window->InTray());
        QCOMPARE(f.tray->adds, 2);
    }

    void a_tray_host_that_goes_away_leaves_the_window_minimised_in_the_task_bar()
    {
        Fixture f;
        f.minimise();
        QVERIFY(f.window->InTray());
        // While the host is there, the check leaves the window parked.
        f.parking().checkTrayHost();
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.window->InTray());

        forgetMinimised(*f.window);
        f.tray->hostGone();
        f.parking().checkTrayHost();
        QVERIFY(f.window->isVisible());
        QVERIFY(f.window->isMinimized());
        QVERIFY(!f.window->InTray());
        // Minimised by the program, the window asked for the icon once more;
        // with the host gone it stays in the task bar.
        QCOMPARE(f.tray->adds, 2);
        QVERIFY(!f.tray->shown);
        // Back from the task bar as any window; no tray, so the next minimise stays there too.
        f.window->setWindowState(Qt::WindowNoState);
        QCOMPARE(f.window->size(), f.window->fixedClientSize());
        f.minimise();
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.window->InTray());
    }

    void the_tray_host_is_watched_by_itself_while_parked()
    {
        Fixture f;
        f.minimise();
        forgetMinimised(*f.window);
        f.tray->hostGone();
        QTRY_VERIFY_WITH_TIMEOUT(f.window->isVisible(), 60000);
        QVERIFY(f.window->isMinimized());
        QVERIFY(!f.window->InTray());
    }

    void the_system_tray_without_a_tray_host_answers_that_no_icon_is_up()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop has a notification area");
        SystemTrayIcon icon;
        QVERIFY(!icon.add(QIcon(QStringLiteral(":/icons/kovra2.svg")), QStringLiteral("Kovra 2")));
        QVERIFY(!icon.isShown());
    }

    void making_top_most_and_normal_keeps_the_window_shown_in_place()
    {
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect before = window.geometry();
        const Qt::WindowFlags widgetFlags = window.windowFlags();

        WindowPlacement::MakeTopMost(&window);
        QVERIFY(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window.isVisible());
        QCOMPARE(window.geometry(), before);
        QCOMPARE(window.windowFlags(), widgetFlags);

        WindowPlacement::MakeNormal(&window);
        QVERIFY(!(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        QCOMPARE(window.geometry(), before);
    }

    void force_foreground_answers_true_for_the_active_window_and_false_for_a_hidden_one()
    {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(WindowPlacement::ForceForegroundWindow(&window));

        QWidget hidden;
        QVERIFY(!WindowPlacement::ForceForegroundWindow(&hidden));
        QVERIFY(!WindowPlacement::ForceForegroundWindow(nullptr));
    }

    void force_foreground_activates_another_window()
    {
        QWidget first, second;
        first.show();
        second.show();
        first.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        QVERIFY(WindowPlacement::ForceForegroundWindow(&second));
        QTRY_COMPARE(QApplication::activeWindow(), &second);
    }
};

QTEST_MAIN(TrayParkingTest)
#include "tst_trayparking.moc"
