#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "ImageBrowser.h"
#include "ImageControl.h"
#include "PictureFiles.h"
#include "PictureLoader.h"
#include "RecordingMsgBox.h"
#include "SSTab.h"
#include "SlotLoads.h"
#include "Screen.h"
#include "frmcovercreator.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace {

// A mount as the mount table would give it.
Volume volume(const QString &mountPoint, const char *device, const char *fsType, const QString &label)
{
    Volume v;
    v.mountPoint = mountPoint;
    v.device = QString::fromLatin1(device);
    v.fsType = QString::fromLatin1(fsType);
    v.label = label;
    return v;
}

int rowOf(const FileListBox *list, const QString &name)
{
    for (int i = 0; i < list->ListCount(); ++i)
        if (list->List(i) == name)
            return i;
    return -1;
}

// Clicks the file's entry with the mouse, as a user does.
bool clickFile(frmcovercreator &w, const QString &name)
{
    FileListBox *list = w.fileSelect();
    const int row = rowOf(list, name);
    if (row < 0)
        return false;
    list->scrollTo(list->model()->index(row, 0));
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    return waitForLoads(w) && list->Selected(row);
}

bool allSlotsEmpty(const frmcovercreator &w)
{
    for (CoverKind kind : CoverCatalogue::kinds())
        if (!w.slotFor(kind)->picture().isNull())
            return false;
    return w.Image20()->picture().isNull();
}

} // namespace

class ImageBrowserTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clicking_a_file_fills_the_slot_of_the_active_tab_data();
    void clicking_a_file_fills_the_slot_of_the_active_tab();
    void scan_tab_takes_nothing_from_the_browser();
    void unreadable_files_leave_the_slot_as_it_was_and_say_why_data();
    void unreadable_files_leave_the_slot_as_it_was_and_say_why();
    void commands_are_off_during_the_load_and_always_come_back();
    void odd_file_names_load_data();
    void odd_file_names_load();
    void clicking_the_selected_file_again_fills_the_new_tab();
    void arrow_key_loads_the_next_file();
    void opening_a_folder_points_the_file_list_at_it();
    void file_timer_shows_new_files_keeps_the_selection_and_loads_nothing();
    void folder_timer_shows_new_subfolders();
    void open_folder_removed_never_ends_the_program();
    void drive_that_cannot_be_opened_leaves_the_lists_where_they_were();
    void ready_drive_opens_at_its_root_and_loads_from_it();
    void full_path_has_exactly_one_separator_data();
    void full_path_has_exactly_one_separator();

private:
    QString put(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;
    std::unique_ptr<RecordingMsgBox> m_msgs;
    QByteArray m_good;
};

void ImageBrowserTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_good = PictureFiles::jpeg(640, 480);
}

void ImageBrowserTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_msgs = std::make_unique<RecordingMsgBox>();
    m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    put(QStringLiteral("good.jpg"), m_good);
    put(QStringLiteral("other.gif"), PictureFiles::gif(50, 40));
    QVERIFY(m_window->dirSelect()->setPath(m_dir->path()));
    QCOMPARE(m_window->fileSelect()->Path(), m_dir->path());
}

void ImageBrowserTest::cleanup()
{
    QVERIFY(m_msgs->shown.isEmpty()); // the browser never speaks
    m_window.reset();
    m_msgs.reset();
    m_dir.reset();
}

QString ImageBrowserTest::put(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    PictureFiles::write(path, bytes);
    return path;
}

void ImageBrowserTest::clicking_a_file_fills_the_slot_of_the_active_tab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("slot");
    QTest::newRow("Front") << 0 << "Image1";
    QTest::newRow("Back") << 2 << "Image3";
    QTest::newRow("Mini") << 4 << "Image5";
    QTest::newRow("SLIM") << 7 << "Image8";
}

void ImageBrowserTest::clicking_a_file_fills_the_slot_of_the_active_tab()
{
    QFETCH(int, tab);
    QFETCH(QString, slot);
    frmcovercreator &w = *m_window;
    w.SSTab1()->setTab(tab);
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    for (CoverKind kind : CoverCatalogue::kinds()) {
        ImageControl *control = w.slotFor(kind);
        QCOMPARE(!control->picture().isNull(), control->objectName() == slot);
    }
    ImageControl *filled = w.findChild<ImageControl *>(slot);
    QCOMPARE(filled->picture().encoded(), m_good);
    QCOMPARE(filled->picture().size(), QSize(640, 480));
    QVERIFY(w.Image20()->picture().isNull());
}

void ImageBrowserTest::scan_tab_takes_nothing_from_the_browser()
{
    frmcovercreator &w = *m_window;
    w.SSTab1()->setTab(CoverCatalogue::ScanTab);
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    QVERIFY(clickFile(w, QStringLiteral("other.gif")));
    QVERIFY(allSlotsEmpty(w));
    QVERIFY(w.Toolbar1()->isEnabled());
    QVERIFY(w.menuBar()->isEnabled());
}

void ImageBrowserTest::unreadable_files_leave_the_slot_as_it_was_and_say_why_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("removeFirst");
    QTest::addColumn<QString>("reason");
    const QByteArray jpeg = PictureFiles::jpeg(300, 200);
    QTest::newRow("text named .jpg") << QByteArray("a shopping list\n") << false << "not a picture";
    QTest::newRow("truncated jpeg") << jpeg.left(jpeg.size() * 2 / 3) << false << "damaged or cut off";
    QTest::newRow("zero bytes") << QByteArray() << false << "not a picture";
    QTest::newRow("garbage") << QByteArray(3000, '\x13') << false << "not a picture";
    QTest::newRow("header claiming 15000 x 10000") << PictureFiles::hugeJpegHeader(15000, 10000) << false
                                                    << "larger than 120 megapixels";
    QTest::newRow("header claiming 65535 x 100") << PictureFiles::hugeJpegHeader(65535, 100) << false
                                                  << "wider or taller than 65500 pixels";
    QTest::newRow("header claiming 100 x 65501") << PictureFiles::hugeJpegHeader(100, 65501) << false
                                                  << "wider or taller than 65500 pixels";
    // A side of exactly the limit is allowed: this header is refused only for the data it lacks.
    QTest::newRow("header claiming 65500 x 100") << PictureFiles::hugeJpegHeader(65500, 100) << false
                                                  << "damaged or cut off";
    QTest::newRow("header claiming 100 x 65500") << PictureFiles::hugeJpegHeader(100, 65500) << false
                                                  << "damaged or cut off";
    QTest::newRow("removed after listing") << jpeg << true << "cannot be read";
}

void ImageBrowserTest::unreadable_files_leave_the_slot_as_it_was_and_say_why()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, removeFirst);
    QFETCH(QString, reason);
    frmcovercreator &w = *m_window;
    const QString bad = put(QStringLiteral("bad.jpg"), bytes);
    w.fileSelect()->Refresh();
    w.SSTab1()->setTab(0);
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    if (removeFirst)
        QVERIFY(QFile::remove(bad));
    QVERIFY(clickFile(w, QStringLiteral("bad.jpg")));
    QCOMPARE(w.slotFor(CoverKind::Front)->picture().encoded(), m_good);
    // Said over the slot, and to a screen reader, without a box to dismiss.
    const QString said = QStringLiteral("\u201Cbad.jpg\u201D was not loaded: %1.").arg(reason);
    QCOMPARE(w.slotFor(CoverKind::Front)->notice(), said);
    QCOMPARE(w.slotFor(CoverKind::Front)->accessibleDescription(), said);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.Toolbar1()->isEnabled());
    QVERIFY(w.menuBar()->isEnabled());
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
}

void ImageBrowserTest::commands_are_off_during_the_load_and_always_come_back()
{
    frmcovercreator &w = *m_window;
    struct Seen { bool toolbar, menus; int pointer; QString file; };
    QList<Seen> seen;
    w.browser()->setLoader([&](const QString &file, const QSize &cover, PictureCodec::Refusal *why) {
        seen.append({w.Toolbar1()->isEnabled(), w.menuBar()->isEnabled(), Screen::MousePointer(), file});
        return LoadPicture(file, cover, why);
    });
    put(QStringLiteral("broken.jpg"), m_good.left(500));
    w.fileSelect()->Refresh();
    w.SSTab1()->setTab(3);
    QVERIFY(clickFile(w, QStringLiteral("broken.jpg")));
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    QCOMPARE(seen.size(), 2);
    for (const Seen &s : seen) {
        QVERIFY(!s.toolbar);
        QVERIFY(!s.menus);
        QCOMPARE(s.pointer, int(Screen::Hourglass));
    }
    QCOMPARE(seen[0].file, m_dir->filePath(QStringLiteral("broken.jpg")));
    QVERIFY(w.Toolbar1()->isEnabled());
    QVERIFY(w.menuBar()->isEnabled());
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
    QVERIFY(!w.slotFor(CoverKind::DVD)->picture().isNull());
}

void ImageBrowserTest::odd_file_names_load_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << QStringLiteral("front  cover .JPG");
    QTest::newRow("quotes") << QStringLiteral("Bob's \"best\".jpeg");
    QTest::newRow("non-ascii") << QStringLiteral("Ærø 封面 ünï.jpg");
    QTest::newRow("newline") << QStringLiteral("line\nbreak.jpg");
    QTest::newRow("shell characters") << QStringLiteral("$(touch x); `y` | z.jpg");
}

void ImageBrowserTest::odd_file_names_load()
{
    QFETCH(QString, name);
    frmcovercreator &w = *m_window;
    const QByteArray bytes = PictureFiles::jpeg(120, 90);
    put(name, bytes);
    w.fileSelect()->Refresh();
    w.SSTab1()->setTab(1);
    QVERIFY(clickFile(w, name));
    QCOMPARE(w.slotFor(CoverKind::Inside)->picture().encoded(), bytes);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("x"))));
}

void ImageBrowserTest::clicking_the_selected_file_again_fills_the_new_tab()
{
    frmcovercreator &w = *m_window;
    w.SSTab1()->setTab(0);
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    w.SSTab1()->setTab(2);
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    QCOMPARE(w.slotFor(CoverKind::Front)->picture().encoded(), m_good);
    QCOMPARE(w.slotFor(CoverKind::Back)->picture().encoded(), m_good);
}

void ImageBrowserTest::arrow_key_loads_the_next_file()
{
    frmcovercreator &w = *m_window;
    w.SSTab1()->setTab(5);
    QVERIFY(clickFile(w, QStringLiteral("good.jpg")));
    QTest::keyClick(w.fileSelect(), Qt::Key_Down);
    QTRY_COMPARE(w.slotFor(CoverKind::PSP)->picture().format(), QByteArray("gif"));
    QCOMPARE(w.fileSelect()->FileName(), QStringLiteral("other.gif"));
}

void ImageBrowserTest::opening_a_folder_points_the_file_list_at_it()
{
    frmcovercreator &w = *m_window;
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    PictureFiles::write(m_dir->filePath(QStringLiteral("sub/inner.bmp")), PictureFiles::bmp(20, 20));
    w.dirSelect()->Refresh();
    DirListBox *dirs = w.dirSelect();
    const int row = dirs->ListCount() - 1;
    QCOMPARE(dirs->List(row), m_dir->filePath(QStringLiteral("sub")));
    emit dirs->itemActivated(dirs->item(row)); // a double click
    QCOMPARE(dirs->Path(), m_dir->filePath(QStringLiteral("sub")));
    QCOMPARE(w.fileSelect()->Path(), m_dir->filePath(QStringLiteral("sub")));
    QCOMPARE(w.fileSelect()->ListCount(), 1);
    QCOMPARE(w.fileSelect()->List(0), QStringLiteral("inner.bmp"));
    QVERIFY(allSlotsEmpty(w));
}

void ImageBrowserTest::file_timer_shows_new_files_keeps_the_selection_and_loads_nothing()
{
    frmcovercreator &w = *m_window;
    w.Form_Load();
    QCOMPARE(w.Timer1()->interval(), 10000);
    QVERIFY(w.Timer1()->isActive());
    w.SSTab1()->setTab(0);
    QVERIFY(clickFile(w, QStringLiteral("other.gif")));
    w.SSTab1()->setTab(1);

    put(QStringLiteral("arrived.jpg"), m_good);
    w.Timer1()->start(20);
    QTRY_VERIFY(rowOf(w.fileSelect(), QStringLiteral("arrived.jpg")) >= 0);
    QCOMPARE(w.fileSelect()->FileName(), QStringLiteral("other.gif"));
    QVERIFY(w.slotFor(CoverKind::Inside)->picture().isNull());
    QCOMPARE(w.slotFor(CoverKind::Front)->picture().format(), QByteArray("gif"));

    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("arrived.jpg"))));
    QTRY_COMPARE(rowOf(w.fileSelect(), QStringLiteral("arrived.jpg")), -1);
    QVERIFY(w.slotFor(CoverKind::Inside)->picture().isNull());
}

void ImageBrowserTest::folder_timer_shows_new_subfolders()
{
    frmcovercreator &w = *m_window;
    const int before = w.dirSelect()->ListCount();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("new folder")));
    w.Timer2()->start(20);
    QTRY_COMPARE(w.dirSelect()->ListCount(), before + 1);
    QCOMPARE(w.dirSelect()->Path(), m_dir->path());
    QVERIFY(allSlotsEmpty(w));
}

void ImageBrowserTest::open_folder_removed_never_ends_the_program()
{
    frmcovercreator &w = *m_window;
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("doomed/inner")));
    PictureFiles::write(m_dir->filePath(QStringLiteral("doomed/x.jpg")), m_good);
    QVERIFY(w.dirSelect()->setPath(m_dir->filePath(QStringLiteral("doomed"))));
    QCOMPARE(w.fileSelect()->ListCount(), 1);
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("doomed"))).removeRecursively());
    w.browser()->Timer1_Timer();
    w.browser()->Timer2_Timer();
    QCOMPARE(w.fileSelect()->ListCount(), 0);
    // Going up still works.
    QVERIFY(w.dirSelect()->setPath(m_dir->path()));
    QVERIFY(rowOf(w.fileSelect(), QStringLiteral("good.jpg")) >= 0);
}

void ImageBrowserTest::drive_that_cannot_be_opened_leaves_the_lists_where_they_were()
{
    frmcovercreator &w = *m_window;
    const QString gone = m_dir->filePath(QStringLiteral("unplugged"));
    w.drvSelect()->setVolumeSource([&] {
        return QList<Volume>{volume(m_dir->path(), "/dev/sdb1", "vfat", QStringLiteral("CARD")),
                             volume(gone, "/dev/sr0", "iso9660", QString())};
    });
    QVERIFY(w.drvSelect()->setDrive(m_dir->path()));
    QCOMPARE(w.dirSelect()->Path(), m_dir->path());
    const int files = w.fileSelect()->ListCount();

    w.drvSelect()->setFocus();
    QTest::keyClick(w.drvSelect(), Qt::Key_Down);
    QCOMPARE(w.drvSelect()->Drive(), gone);
    QCOMPARE(w.drvSelect()->currentText(), gone);
    QCOMPARE(w.dirSelect()->Path(), m_dir->path());
    QCOMPARE(w.fileSelect()->Path(), m_dir->path());
    QCOMPARE(w.fileSelect()->ListCount(), files);

    // The medium goes in; picking the same drive again opens it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("unplugged")));
    emit w.drvSelect()->activated(w.drvSelect()->currentIndex());
    QCOMPARE(w.dirSelect()->Path(), gone);
    QCOMPARE(w.fileSelect()->Path(), gone);
    // Picking the drive the folders are on changes nothing.
    QVERIFY(w.dirSelect()->setPath(gone + QStringLiteral("/..")));
    QVERIFY(QDir(gone).mkdir(QStringLiteral("deeper")));
    QVERIFY(w.dirSelect()->setPath(gone + QStringLiteral("/deeper")));
    emit w.drvSelect()->activated(w.drvSelect()->currentIndex());
    QCOMPARE(w.dirSelect()->Path(), gone + QStringLiteral("/deeper"));
}

void ImageBrowserTest::ready_drive_opens_at_its_root_and_loads_from_it()
{
    frmcovercreator &w = *m_window;
    QTemporaryDir other;
    const QByteArray bytes = PictureFiles::bmp(64, 32);
    PictureFiles::write(other.filePath(QStringLiteral("root.bmp")), bytes);
    w.drvSelect()->setVolumeSource([&] {
        return QList<Volume>{volume(m_dir->path(), "/dev/sdb1", "vfat", QString()),
                             volume(other.path(), "/dev/sdc1", "ext4", QStringLiteral("PHOTOS"))};
    });
    QVERIFY(w.drvSelect()->setDrive(m_dir->path()));
    w.drvSelect()->setFocus();
    QTest::keyClick(w.drvSelect(), Qt::Key_Down);
    QCOMPARE(w.drvSelect()->Drive(), other.path());
    QCOMPARE(w.dirSelect()->Path(), other.path());
    QCOMPARE(w.fileSelect()->Path(), other.path());
    w.SSTab1()->setTab(6);
    QVERIFY(clickFile(w, QStringLiteral("root.bmp")));
    QCOMPARE(w.slotFor(CoverKind::DS)->picture().encoded(), bytes);
}

void ImageBrowserTest::full_path_has_exactly_one_separator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/" << "name.jpg" << "/name.jpg";
    QTest::newRow("folder") << "/home/ann/Pics" << "name.jpg" << "/home/ann/Pics/name.jpg";
    QTest::newRow("mount point") << "/media/ann/CARD" << "a b.JPG" << "/media/ann/CARD/a b.JPG";
}

void ImageBrowserTest::full_path_has_exactly_one_separator()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(ImageBrowser::FullPath(folder, name), path);
}

QTEST_MAIN(ImageBrowserTest)
#include "tst_imagebrowser.moc"
