#include "frmSplash.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest>

class SplashTest : public QObject
{
    Q_OBJECT
private slots:
    void splash_is_laid_out_with_its_picture();
    void timer_ends_the_splash_and_opens_the_main_window_once();
    void key_press_ends_it_at_once_and_the_timer_adds_nothing();
    void without_input_it_ends_after_four_seconds();
    void closing_it_from_the_window_manager_ends_it_like_a_key();
};

void SplashTest::splash_is_laid_out_with_its_picture()
{
    QPointer<frmSplash> splash = new frmSplash({});
    splash->show();
    QCOMPARE(splash->size(), QSize(281, 201)); // 4215 x 3015 twips
    auto *picture = splash->findChild<QLabel *>(QStringLiteral("Picture1"));
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), QRect(0, 0, 281, 169));
    QCOMPARE(picture->pixmap().size(), QSize(282, 171));
    QCOMPARE(splash->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash->Timer1()->interval(), 4000);
    QVERIFY(splash->Timer1()->isActive());
    delete splash;
}

void SplashTest::timer_ends_the_splash_and_opens_the_main_window_once()
{
    int opened = 0;
    QPointer<frmSplash> splash = new frmSplash([&] { ++opened; });
    splash->show();
    emit splash->Timer1()->timeout({});
    QCOMPARE(opened, 1);
    QKeyEvent late(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    if (splash)
        QCoreApplication::sendEvent(splash, &late);
    QCOMPARE(opened, 1);
    QTRY_VERIFY(splash.isNull()); // closed and deleted
}

void SplashTest::key_press_ends_it_at_once_and_the_timer_adds_nothing()
{
    int opened = 0;
    QPointer<frmSplash> splash = new frmSplash([&] { ++opened; });
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QTest::keyClick(splash, Qt::Key_Space);
    QCOMPARE(opened, 1);
    QVERIFY(splash->Timer1() == nullptr || !splash->Timer1()->isActive());
    QVERIFY(!splash->isVisible());
    if (splash)
        emit splash->Timer1()->timeout({});
    QCOMPARE(opened, 1);
}

void SplashTest::without_input_it_ends_after_four_seconds()
{
    int opened = 0;
    QElapsedTimer clock;
    clock.start();
    QPointer<frmSplash> splash = new frmSplash([&] { ++opened; });
    splash->show();
    QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 6000);
    QVERIFY(clock.elapsed() >= 3900);
    QTRY_VERIFY(splash.isNull());
}

// Alt+F4 or the task bar's close: the window goes, and the main window must
// still come, once, or the program runs on with nothing on screen.
void SplashTest::closing_it_from_the_window_manager_ends_it_like_a_key()
{
    int opened = 0;
    QPointer<frmSplash> splash = new frmSplash([&] { ++opened; });
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QTimer *timer = splash->Timer1();
    QVERIFY(splash->windowHandle()->close());
    QCOMPARE(opened, 1);
    if (splash) {
        QVERIFY(!timer->isActive());
        emit timer->timeout({});
        QTest::keyClick(splash, Qt::Key_Space);
    }
    QCOMPARE(opened, 1);
    QTRY_VERIFY(splash.isNull());
}

QTEST_MAIN(SplashTest)
#include "tst_splash.moc"
