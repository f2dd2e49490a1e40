#include "AlbumFixture.h"
#include "AlbumMenu.h"
#include "App.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

namespace {

bool dropOn(QWidget *target, QMimeData *data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class tst_AlbumWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void the_file_menu_offers_both();
    void a_dropped_folder_fills_the_set_data();
    void a_dropped_folder_fills_the_set();
    void a_picture_dropped_on_the_window_is_not_taken();
    void without_the_album_subsystem_a_folder_drop_is_not_taken();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;
};

void tst_AlbumWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    App::setPath(m_dir->path());
    MainWindowHooks hooks;
    hooks.addAlbumMenuItems = [](frmcovercreator &window, QMenu *fileMenu) {
        new AlbumMenu(window, window.coverSet(), fileMenu);
    };
    m_window = std::make_unique<frmcovercreator>(hooks);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_AlbumWindow::cleanup()
{
    m_window.reset();
    App::setPath(QString());
    m_dir.reset();
}

void tst_AlbumWindow::the_file_menu_offers_both()
{
    QAction *open = m_window->menuItem(QStringLiteral("openAlbumFolder"));
    QAction *disc = m_window->menuItem(QStringLiteral("readDisc"));
    QVERIFY(open && disc);
    QCOMPARE(open->text(), QStringLiteral("Open &Album Folder..."));
    QCOMPARE(disc->text(), QStringLiteral("Read &Disc..."));
    auto *file = m_window->findChild<QMenu *>(QStringLiteral("FileMenu"));
    QVERIFY(file);
    QVERIFY(file->actions().contains(open));
    QVERIFY(file->actions().contains(disc));
}

void tst_AlbumWindow::a_dropped_folder_fills_the_set_data()
{
    QTest::addColumn<QString>("on"); // "slot": the Back slot; "window": the window itself
    QTest::newRow("on a slot") << "slot";
    QTest::newRow("on the window") << "window";
}

void tst_AlbumWindow::a_dropped_folder_fills_the_set()
{
    QFETCH(QString, on);
    AlbumFixture album;
    AlbumFixture::File one(QStringLiteral("01.flac"), QStringLiteral("flac"),
                           {{"title", "Ice"}, {"artist", "Ann Arbor"}, {"album", "Mitten Songs"}, {"track", "1"}});
    // No embedded picture: the folder's cover file is the front.
    QString error;
    QVERIFY2(album.make({one}, &error), qPrintable(error));
    const QByteArray cover = AlbumFixture::picture(Qt::red);
    AlbumFixture::writeFile(album.file(QStringLiteral("Cover.JPG")), cover);

    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(album.path())});
    std::unique_ptr<QMimeData> owned(data);
    QSignalSpy done(m_window->albumMenu(), &AlbumMenu::done);
    QWidget *target = on == QLatin1String("slot") ? static_cast<QWidget *>(m_window->slotFor(CoverKind::Back))
                                                  : static_cast<QWidget *>(m_window.get());
    QVERIFY(dropOn(target, data));
    QVERIFY(done.wait(30000));
    QVERIFY(done.at(0).at(0).toBool());
    CoverSet &set = m_window->coverSet();
    QCOMPARE(set.picture(CoverKind::Front).encoded(), cover);
    QVERIFY(set.picture(CoverKind::Back).isNull()); // the slot it fell on takes no part of its own
    QCOMPARE(set.undoStack()->undoText(), QStringLiteral("Album Mitten Songs"));
    QVERIFY(set.extra(CoverKind::Back).contains(QStringLiteral("words")));
}

void tst_AlbumWindow::a_picture_dropped_on_the_window_is_not_taken()
{
    const QString picture = m_dir->filePath(QStringLiteral("front.jpg"));
    AlbumFixture::writeFile(picture, AlbumFixture::picture(Qt::red));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(picture)});
    std::unique_ptr<QMimeData> owned(data);
    QVERIFY(!dropOn(m_window.get(), data));
    QCOMPARE(m_window->coverSet().undoStack()->count(), 0);
}

void tst_AlbumWindow::without_the_album_subsystem_a_folder_drop_is_not_taken()
{
    frmcovercreator bare{MainWindowHooks{}};
    QVERIFY(!bare.albumMenu());
    QVERIFY(!bare.menuItem(QStringLiteral("openAlbumFolder")));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(m_dir->path())});
    std::unique_ptr<QMimeData> owned(data);
    QVERIFY(!dropOn(&bare, data));
}

QTEST_MAIN(tst_AlbumWindow)
#include "tst_albumwindow.moc"
