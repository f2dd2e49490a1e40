// Pictures into a cover slot without the browser: drops, paste, the slot's
// fit modes (on screen and in kovra2.ini) and what a refusal says.
#include "App.h"
#include "FitModeSettings.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "PictureFiles.h"
#include "SSTab.h"
#include "SlotPictures.h"
#include "frmcovercreator.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

// Drops `data` at `at` on `target`, as a file manager's drag ends; answers
// whether the drop was taken.
bool dropOn(QWidget *target, const QPoint &at, QMimeData *data)
{
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QMimeData *files(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << (p.contains(QLatin1String("://")) ? QUrl(p) : QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

const QRgb A = qRgb(220, 0, 0), B = qRgb(0, 170, 0), C = qRgb(0, 0, 230), D = qRgb(240, 200, 0);

// 2:1, four upright stripes A B C D.
QImage stripes()
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter p(&image);
    const QRgb colours[] = {A, B, C, D};
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * 50, 0, 50, 100, QColor(colours[i]));
    return image;
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

class SlotPicturesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void a_dropped_file_loads_where_it_lands_data();
    void a_dropped_file_loads_where_it_lands();
    void the_scan_tab_refuses_drops();
    void refused_drops_say_why_and_change_nothing_data();
    void refused_drops_say_why_and_change_nothing();
    void ctrl_v_pastes_into_the_open_cover_tab();
    void the_slot_menu_sets_the_fit_mode_and_it_is_kept();
    void the_menu_key_opens_the_open_cover_slots_menu();
    void the_slot_shows_the_picture_as_its_mode_promises_data();
    void the_slot_shows_the_picture_as_its_mode_promises();
    void a_notice_goes_after_a_few_seconds_and_a_new_picture_clears_it();

private:
    QString put(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;
};

void SlotPicturesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    App::setPath(m_dir->path()); // kovra2.ini goes here
    m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void SlotPicturesTest::cleanup()
{
    m_window.reset();
    App::setPath(QString());
    m_dir.reset();
}

QString SlotPicturesTest::put(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    PictureFiles::write(path, bytes);
    return path;
}

void SlotPicturesTest::a_dropped_file_loads_where_it_lands_data()
{
    QTest::addColumn<bool>("onHeader");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("notice");
    QTest::newRow("one file on the slot") << false << 1 << QString();
    QTest::newRow("one file on the tab's header") << true << 1 << QString();
    QTest::newRow("three files on the slot") << false << 3 << "\u201Cfirst.jpg\u201D loaded; 2 other files were ignored.";
    QTest::newRow("two files on the header") << true << 2 << "\u201Cfirst.jpg\u201D loaded; 1 other file was ignored.";
}

void SlotPicturesTest::a_dropped_file_loads_where_it_lands()
{
    QFETCH(bool, onHeader);
    QFETCH(int, count);
    QFETCH(QString, notice);
    frmcovercreator &w = *m_window;
    const QByteArray first = PictureFiles::jpeg(300, 200);
    QStringList paths{put(QStringLiteral("first.jpg"), first)};
    for (int i = 1; i < count; ++i)
        paths << put(QStringLiteral("more%1.png").arg(i), PictureFiles::png(20, 20));
    w.SSTab1()->setTab(0);
    std::unique_ptr<QMimeData> data(files(paths));
    ImageControl *dvd = w.slotFor(CoverKind::DVD);
    if (onHeader) {
        QTabBar *bar = w.SSTab1()->tabBar();
        QVERIFY(dropOn(bar, bar->tabRect(CoverCatalogue::index(CoverKind::DVD)).center(), data.get()));
        QCOMPARE(w.SSTab1()->Caption(), QStringLiteral("DVD")); // the tab opens with its picture
    } else {
        QVERIFY(dropOn(dvd, dvd->rect().center(), data.get()));
    }
    QCOMPARE(dvd->picture().encoded(), first);
    QCOMPARE(dvd->notice(), notice);
    for (CoverKind kind : CoverCatalogue::kinds())
        if (kind != CoverKind::DVD)
            QVERIFY(w.slotFor(kind)->picture().isNull());
    QVERIFY(w.Toolbar1()->isEnabled());
}

void SlotPicturesTest::the_scan_tab_refuses_drops()
{
    frmcovercreator &w = *m_window;
    std::unique_ptr<QMimeData> data(files({put(QStringLiteral("a.jpg"), PictureFiles::jpeg(30, 20))}));
    QTabBar *bar = w.SSTab1()->tabBar();
    QVERIFY(!dropOn(bar, bar->tabRect(CoverCatalogue::ScanTab).center(), data.get()));
    QVERIFY(!dropOn(w.Image20(), w.Image20()->rect().center(), data.get()));
    QVERIFY(w.Image20()->picture().isNull());
    QCOMPARE(w.SSTab1()->tabBar()->currentIndex(), 0);
}

void SlotPicturesTest::refused_drops_say_why_and_change_nothing_data()
{
    // Files by name and content; a name with "://" is dropped as an address.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<QString>("notice");
    const QByteArray jpeg = PictureFiles::jpeg(300, 200);
    QTest::newRow("cut-off file") << QStringList{"cut.jpg"} << QList<QByteArray>{jpeg.left(jpeg.size() / 2)}
                                  << "\u201Ccut.jpg\u201D was not loaded: damaged or cut off.";
    QTest::newRow("cut-off file and another")
        << QStringList{"cut.jpg", "ok.jpg"} << QList<QByteArray>{jpeg.left(jpeg.size() / 2), jpeg}
        << "\u201Ccut.jpg\u201D was not loaded: damaged or cut off. 1 other file was ignored.";
    QTest::newRow("a document") << QStringList{"notes.txt"} << QList<QByteArray>{"words"}
                                << "\u201Cnotes.txt\u201D was not loaded: not a picture.";
    QTest::newRow("a web address") << QStringList{"https://example.com/cover.jpg"} << QList<QByteArray>{{}}
                                   << "\u201Chttps://example.com/cover.jpg\u201D was not loaded: pictures on the web "
                                      "are not fetched; save it first.";
}

void SlotPicturesTest::refused_drops_say_why_and_change_nothing()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QString, notice);
    QStringList dropped;
    for (qsizetype i = 0; i < names.size(); ++i)
        dropped << (names[i].contains(QLatin1String("://")) ? names[i] : put(names[i], contents[i]));
    frmcovercreator &w = *m_window;
    ImageControl *front = w.slotFor(CoverKind::Front);
    const Picture before = Picture::fromImage(stripes());
    w.coverSet().setPicture(CoverKind::Front, before);
    std::unique_ptr<QMimeData> data(files(dropped));
    dropOn(front, front->rect().center(), data.get());
    QCOMPARE(front->picture().size(), before.size());
    QVERIFY(front->picture().encoded().isEmpty()); // still the picture it held
    QCOMPARE(front->notice(), notice);
    QCOMPARE(front->accessibleDescription(), notice);
}

void SlotPicturesTest::ctrl_v_pastes_into_the_open_cover_tab()
{
    frmcovercreator &w = *m_window;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QClipboard *clipboard = QGuiApplication::clipboard();

    // An image with a transparent corner: pasted as it shows on paper.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(A));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    clipboard->setImage(image);
    w.SSTab1()->setTab(2);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    const Picture back = w.slotFor(CoverKind::Back)->picture();
    QCOMPARE(back.size(), QSize(40, 20));
    QCOMPARE(QColor(back.fullImage().pixel(2, 2)), QColor(Qt::white));
    QVERIFY(near(back.fullImage().pixel(30, 15), A));

    // A file copied in a file manager: the file itself, bytes and all.
    const QByteArray gif = PictureFiles::gif(30, 20);
    clipboard->setMimeData(files({put(QStringLiteral("copied.gif"), gif)}));
    w.SSTab1()->setTab(5);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.slotFor(CoverKind::PSP)->picture().encoded(), gif);

    // On the Scan tab nothing is pasted; with nothing to paste, the slot says so.
    w.SSTab1()->setTab(CoverCatalogue::ScanTab);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(w.Image20()->picture().isNull());
    clipboard->clear();
    w.SSTab1()->setTab(6);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(w.slotFor(CoverKind::DS)->picture().isNull());
    QCOMPARE(w.slotFor(CoverKind::DS)->notice(), QStringLiteral("Nothing to paste: the clipboard holds no picture."));

    // The slot's menu pastes too.
    clipboard->setImage(stripes());
    QMenu *menu = w.slotPictures()->menuFor(CoverKind::Mini);
    emit menu->aboutToShow();
    QAction *paste = action(menu, QStringLiteral("Paste"));
    QVERIFY(paste && paste->isEnabled());
    paste->trigger();
    QCOMPARE(w.slotFor(CoverKind::Mini)->picture().size(), QSize(200, 100));
}

void SlotPicturesTest::the_slot_menu_sets_the_fit_mode_and_it_is_kept()
{
    const QString ini = m_dir->filePath(QStringLiteral("kovra2.ini"));
    PictureFiles::write(ini, "[MAIN]\nTab=2\n");
    m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
    QMenu *menu = m_window->slotPictures()->menuFor(CoverKind::Front);
    emit menu->aboutToShow();
    QStringList captions;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            captions << a->text();
    QCOMPARE(captions, QStringList({"Stretch", "Fit", "Fill", "Edit Cover...", "Paste"}));
    QVERIFY(action(menu, QStringLiteral("Stretch"))->isChecked()); // the default

    action(menu, QStringLiteral("Fill"))->trigger();
    action(m_window->slotPictures()->menuFor(CoverKind::SLIM), QStringLiteral("Fit"))->trigger();
    QCOMPARE(m_window->slotFor(CoverKind::Front)->fitMode(), FitMode::Fill);
    QCOMPARE(m_window->slotFor(CoverKind::SLIM)->fitMode(), FitMode::Fit);
    QCOMPARE(m_window->slotFor(CoverKind::Back)->fitMode(), FitMode::Stretch);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[MAIN]\nTab=2\n\n[FIT]\nFront=Fill\nSLIM=Fit\n")); // MAIN as it was

    // The next start shows the same.
    m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
    QCOMPARE(m_window->slotFor(CoverKind::Front)->fitMode(), FitMode::Fill);
    QCOMPARE(m_window->slotFor(CoverKind::SLIM)->fitMode(), FitMode::Fit);
    QCOMPARE(m_window->slotFor(CoverKind::Inside)->fitMode(), FitMode::Stretch);
    menu = m_window->slotPictures()->menuFor(CoverKind::Front);
    emit menu->aboutToShow();
    QVERIFY(action(menu, QStringLiteral("Fill"))->isChecked());
    QVERIFY(!action(menu, QStringLiteral("Stretch"))->isChecked());
}

void SlotPicturesTest::the_menu_key_opens_the_open_cover_slots_menu()
{
    frmcovercreator &w = *m_window;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.SSTab1()->setTab(3);
    QTest::keyClick(&w, Qt::Key_Menu);
    QMenu *menu = w.slotPictures()->menuFor(CoverKind::DVD);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(action(menu, QStringLiteral("Stretch"))->isChecked());
    menu->close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.SSTab1()->setTab(CoverCatalogue::ScanTab);
    QTest::keyClick(&w, Qt::Key_F10, Qt::ShiftModifier);
    QTest::qWait(50);
    for (CoverKind kind : CoverCatalogue::kinds())
        QVERIFY(!w.slotPictures()->menuFor(kind)->isVisible());
}

void SlotPicturesTest::the_slot_shows_the_picture_as_its_mode_promises_data()
{
    // The slot is 369 x 283 pixels, 367 x 281 inside its border; the Front
    // cover is square, so it shows as 281 x 281 from x = 44, the rest of the
    // box in the window colour (0 below). The picture is 2:1.
    // Stretch: the stripes change at x = 114.25, 184.5 and 254.75.
    // Fit: 281 x 140.5, white above and below (y < 71.25, y > 211.75).
    // Fill: 562 x 281 from x = -96.5: only B and C show, changing at 184.5.
    // (Before, the picture filled the whole box, which is not what prints.)
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QRgb>>("colours");
    const QRgb W = qRgb(255, 255, 255);
    const QRgb Window = 0;
    QTest::newRow("Stretch") << int(FitMode::Stretch)
                             << QList<QPoint>{{10, 140}, {60, 5}, {150, 140}, {220, 278}, {300, 140}, {360, 140}}
                             << QList<QRgb>{Window, A, B, C, D, Window};
    QTest::newRow("Fit") << int(FitMode::Fit)
                         << QList<QPoint>{{184, 30}, {184, 250}, {60, 140}, {150, 140}, {220, 200}, {300, 80}, {10, 140}}
                         << QList<QRgb>{W, W, A, B, C, D, Window};
    QTest::newRow("Fill") << int(FitMode::Fill)
                          << QList<QPoint>{{10, 5}, {50, 140}, {180, 278}, {190, 5}, {320, 140}, {340, 140}}
                          << QList<QRgb>{Window, B, B, C, C, Window};
}

void SlotPicturesTest::the_slot_shows_the_picture_as_its_mode_promises()
{
    QFETCH(int, mode);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QRgb>, colours);
    ImageControl *slot = m_window->slotFor(CoverKind::Front);
    QCOMPARE(slot->size(), QSize(369, 283));
    m_window->coverSet().setPicture(CoverKind::Front, Picture::fromImage(stripes()));
    m_window->slotPictures()->setFitMode(CoverKind::Front, FitMode(mode));
    const QImage shown = slot->grab().toImage();
    const QRgb window = slot->palette().color(QPalette::Window).rgb();
    for (qsizetype i = 0; i < points.size(); ++i)
        QVERIFY2(near(shown.pixel(points[i]), colours[i] == 0 ? window : colours[i]),
                 qPrintable(QStringLiteral("at %1,%2: %3").arg(points[i].x()).arg(points[i].y())
                                .arg(QColor(shown.pixel(points[i])).name())));
}

void SlotPicturesTest::a_notice_goes_after_a_few_seconds_and_a_new_picture_clears_it()
{
    ImageControl *slot = m_window->slotFor(CoverKind::Inside);
    slot->showNotice(QStringLiteral("something to say"));
    QCOMPARE(slot->accessibleDescription(), QStringLiteral("something to say"));
    QTRY_VERIFY_WITH_TIMEOUT(slot->notice().isEmpty(), ImageControl::NoticeMs + 5000);
    slot->showNotice(QStringLiteral("again"));
    slot->setPicture(Picture::fromImage(stripes()));
    QVERIFY(slot->notice().isEmpty());
    QVERIFY(slot->accessibleDescription().isEmpty());
}

QTEST_MAIN(SlotPicturesTest)
#include "tst_slotpictures.moc"
