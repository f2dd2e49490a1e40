#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "PictureCodec.h"
#include "FolderProbe.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QImageReader>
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

const QString Pictures = QStringLiteral("*.GIF;*.JPG;*.JPEG;*.BMP");

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("x");
}

QStringList entries(const FileListBox &list)
{
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i)
        out.append(list.List(i));
    return out;
}

bool makeFifo(const QString &path)
{
    return QProcess::execute(QStringLiteral("mkfifo"), {path}) == 0;
}

// Dates a folder back, as one that has sat unchanged for a while.
bool age(const QString &path)
{
    return QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("1 hour ago"), path}) == 0;
}

void clickRow(FileListBox &list, int row)
{
    const QRect r = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class FileListsTest : public QObject
{
    Q_OBJECT
private slots:
    void file_list_shows_matching_files_sorted_by_name();
    void program_pattern_adds_png_tiff_and_webp_in_any_case();
    void file_list_keeps_odd_names_exactly_data();
    void file_list_keeps_odd_names_exactly();
    void refresh_keeps_selection_and_scroll_and_raises_nothing();
    void refresh_drops_a_selected_file_that_went_away();
    void refresh_of_a_long_unchanged_folder_still_sees_changes();
    void file_list_refuses_a_folder_it_cannot_open();
    void mouse_raises_click_also_on_the_selected_entry();
    void only_a_left_click_on_an_entry_changes_the_selection();
    void held_arrow_key_raises_one_click_for_the_pending_moves();

    void folder_list_shows_ancestors_and_subfolders();
    void folder_list_survives_its_folder_going_away();
    void opening_a_removed_subfolder_just_refreshes();
    void typing_a_name_in_the_folder_list_goes_to_it_and_enter_opens_it();

    void drive_list_shows_mount_points_with_labels();
    void drive_set_in_code_is_refused_when_not_mounted_or_gone();
    void drive_picked_by_the_user_is_shown_even_when_it_cannot_be_opened();

    void probe_answers_for_folders_only();
};

void FileListsTest::file_list_shows_matching_files_sorted_by_name()
{
    QTemporaryDir dir;
    for (const char *name : {"b.jpg", "A.JPG", "c.Jpeg", "d.bmp", "E.GiF", "f.png", "g.jpg.txt", "jpg", ".hidden.jpg",
                             "h.jpe", "Zeta.gif", "alpha.jpeg"})
        touch(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("broken.jpg"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("b.jpg")), dir.filePath(QStringLiteral("link.jpg"))));
    QVERIFY(makeFifo(dir.filePath(QStringLiteral("pipe.jpg"))));

    FileListBox list;
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    QCOMPARE(entries(list), QStringList({"A.JPG", "alpha.jpeg", "b.jpg", "c.Jpeg", "d.bmp", "E.GiF", "link.jpg",
                                         "Zeta.gif"}));
    QCOMPARE(list.Path(), dir.path());
    QCOMPARE(list.ListIndex(), -1);
}

void FileListsTest::program_pattern_adds_png_tiff_and_webp_in_any_case()
{
    QTemporaryDir dir;
    for (const char *name : {"a.png", "B.PNG", "c.tif", "D.Tiff", "e.webp", "F.WEBP", "g.jpg", "h.svg", "i.pn"})
        touch(dir.filePath(QString::fromLatin1(name)));
    FileListBox list;
    list.setPattern(PictureCodec::filePattern());
    QVERIFY(list.setPath(dir.path()));
    QStringList expected{"a.png", "B.PNG"};
    if (QImageReader::supportedImageFormats().contains("tiff"))
        expected << "c.tif" << "D.Tiff";
    if (QImageReader::supportedImageFormats().contains("webp"))
        expected << "e.webp" << "F.WEBP";
    expected << "g.jpg";
    QCOMPARE(entries(list), expected);
}

void FileListsTest::file_list_keeps_odd_names_exactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << QStringLiteral("my  cover art .jpg");
    QTest::newRow("quotes") << QStringLiteral("it's \"the\" cover.jpg");
    QTest::newRow("non-ascii") << QStringLiteral("Ærø – ünïcødé 封面.jpg");
    QTest::newRow("newline") << QStringLiteral("two\nlines.jpg");
    QTest::newRow("shell characters") << QStringLiteral("$(rm -rf x); `y` *.jpg");
}

void FileListsTest::file_list_keeps_odd_names_exactly()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    touch(dir.filePath(name));
    FileListBox list;
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    QCOMPARE(entries(list), QStringList{name});
    // Shown on one line all the same.
    QVERIFY(!list.model()->index(0, 0).data().toString().contains(QLatin1Char('\n')));
}

void FileListsTest::refresh_keeps_selection_and_scroll_and_raises_nothing()
{
    QTemporaryDir dir;
    for (int i = 0; i < 300; ++i)
        touch(dir.filePath(QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
    FileListBox list;
    list.resize(200, 150);
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setListIndex(150);
    list.verticalScrollBar()->setValue(120);
    QSignalSpy clicks(&list, &FileListBox::Click);

    list.Refresh(); // nothing changed on disk
    QCOMPARE(list.ListIndex(), 150);
    QCOMPARE(list.verticalScrollBar()->value(), 120);

    touch(dir.filePath(QStringLiteral("000 new.jpg"))); // lands above the selection
    QFile::remove(dir.filePath(QStringLiteral("pic299.jpg")));
    list.Refresh();
    QCOMPARE(list.ListCount(), 300);
    QCOMPARE(list.List(0), QStringLiteral("000 new.jpg"));
    QCOMPARE(list.FileName(), QStringLiteral("pic150.jpg"));
    QCOMPARE(list.verticalScrollBar()->value(), 120);
    QTest::qWait(20);
    QCOMPARE(clicks.count(), 0);
}

void FileListsTest::refresh_drops_a_selected_file_that_went_away()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.jpg")));
    touch(dir.filePath(QStringLiteral("b.jpg")));
    FileListBox list;
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    list.setListIndex(1);
    QSignalSpy clicks(&list, &FileListBox::Click);
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("b.jpg"))));
    list.Refresh();
    QCOMPARE(entries(list), QStringList{"a.jpg"});
    QCOMPARE(list.ListIndex(), -1);
    QVERIFY(!list.Selected(0));
    QCOMPARE(clicks.count(), 0);
}

void FileListsTest::refresh_of_a_long_unchanged_folder_still_sees_changes()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.jpg")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
    QVERIFY(age(dir.path()));
    FileListBox files;
    files.setPattern(Pictures);
    QVERIFY(files.setPath(dir.path()));
    DirListBox dirs;
    QVERIFY(dirs.setPath(dir.path()));
    const int folders = dirs.ListCount();
    files.Refresh();
    dirs.Refresh();
    QCOMPARE(entries(files), QStringList{"a.jpg"});

    touch(dir.filePath(QStringLiteral("b.jpg")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("new")));
    files.Refresh();
    dirs.Refresh();
    QCOMPARE(entries(files), QStringList({"a.jpg", "b.jpg"}));
    QCOMPARE(dirs.ListCount(), folders + 1);

    QVERIFY(age(dir.path())); // settled again, then a file goes
    files.Refresh();
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("a.jpg"))));
    files.Refresh();
    QCOMPARE(entries(files), QStringList{"b.jpg"});
}

void FileListsTest::file_list_refuses_a_folder_it_cannot_open()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.jpg")));
    FileListBox list;
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    QVERIFY(!list.setPath(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!list.setPath(dir.filePath(QStringLiteral("a.jpg"))));
    QCOMPARE(list.Path(), dir.path());
    QCOMPARE(entries(list), QStringList{"a.jpg"});

    // The open folder removed: the refresh shows nothing and nothing breaks.
    QVERIFY(dir.remove());
    list.Refresh();
    QCOMPARE(list.ListCount(), 0);
}

void FileListsTest::mouse_raises_click_also_on_the_selected_entry()
{
    QTemporaryDir dir;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        touch(dir.filePath(QString::fromLatin1(name)));
    FileListBox list;
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &FileListBox::Click);
    clickRow(list, 1);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(list.Selected(1));
    clickRow(list, 1); // the same entry again: clicked, so raised again
    QCOMPARE(clicks.count(), 2);
    clickRow(list, 2);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(list.ListIndex(), 2);
}

// A right click, a click below the last entry or a Ctrl+click never loses or
// moves the selection: the picture in the slot stays the one the user chose.
void FileListsTest::only_a_left_click_on_an_entry_changes_the_selection()
{
    QTemporaryDir dir;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        touch(dir.filePath(QString::fromLatin1(name)));
    FileListBox list;
    list.resize(200, 300);
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &FileListBox::Click);
    clickRow(list, 1);
    QCOMPARE(clicks.count(), 1);

    const QRect first = list.visualRect(list.model()->index(0, 0));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, first.center());
    QTest::mouseClick(list.viewport(), Qt::MiddleButton, {}, first.center());
    QCOMPARE(list.ListIndex(), 1);
    QCOMPARE(clicks.count(), 1);

    const QPoint below(first.center().x(), list.viewport()->height() - 4);
    QVERIFY(!list.indexAt(below).isValid());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(list.ListIndex(), 1);
    QCOMPARE(clicks.count(), 1);

    const QRect second = list.visualRect(list.model()->index(1, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    QCOMPARE(list.ListIndex(), 1); // a click on the selected entry: loaded again, still selected
    QCOMPARE(clicks.count(), 2);
    QTest::keyClick(&list, Qt::Key_Down);
    QTRY_COMPARE(clicks.count(), 3);
    QCOMPARE(list.ListIndex(), 2);
}

void FileListsTest::held_arrow_key_raises_one_click_for_the_pending_moves()
{
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        touch(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    FileListBox list;
    list.setPattern(Pictures);
    QVERIFY(list.setPath(dir.path()));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setListIndex(0);
    QSignalSpy clicks(&list, &FileListBox::Click);

    // Key repeats that piled up while a load ran arrive together.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::postEvent(&list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true));
    QTRY_COMPARE(clicks.count(), 1);
    QTest::qWait(30);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(list.ListIndex(), 6);

    QTest::keyClick(&list, Qt::Key_Down); // one press, one click
    QTRY_COMPARE(clicks.count(), 2);
    QCOMPARE(list.ListIndex(), 7);

    // A ten-second refresh that finds the folder changed, run before the
    // press's Click is due, still lets the press load its file.
    QTest::keyClick(&list, Qt::Key_Down);
    touch(dir.filePath(QStringLiteral("arrived.jpg")));
    list.Refresh();
    QCOMPARE(list.ListCount(), 21);
    QTRY_COMPARE(clicks.count(), 3);
    QCOMPARE(list.FileName(), QStringLiteral("p08.jpg"));
}

void FileListsTest::folder_list_shows_ancestors_and_subfolders()
{
    QTemporaryDir dir;
    const QString open = dir.filePath(QStringLiteral("open"));
    for (const char *sub : {"open", "open/zeta", "open/Beta gamma", "open/.hidden", "open/alpha"})
        QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
    touch(dir.filePath(QStringLiteral("open/file.jpg")));

    DirListBox dirs;
    QSignalSpy changes(&dirs, &DirListBox::Change);
    QVERIFY(dirs.setPath(open + QStringLiteral("/./")));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(dirs.Path(), open);
    QVERIFY(dirs.setPath(open)); // the same folder again raises nothing
    QCOMPARE(changes.count(), 1);

    QStringList expected;
    for (QString p = open;; p = QFileInfo(p).path()) {
        expected.prepend(p);
        if (p == QLatin1String("/"))
            break;
    }
    for (const char *sub : {"alpha", "Beta gamma", "zeta"})
        expected.append(open + QLatin1Char('/') + QString::fromLatin1(sub));
    QStringList shown;
    for (int i = 0; i < dirs.ListCount(); ++i)
        shown.append(dirs.List(i));
    QCOMPARE(shown, expected);
    QCOMPARE(dirs.List(dirs.currentRow()), open);

    QVERIFY(!dirs.setPath(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!dirs.setPath(dir.filePath(QStringLiteral("open/file.jpg"))));
    QCOMPARE(dirs.Path(), open);
    QCOMPARE(changes.count(), 1);
}

void FileListsTest::folder_list_survives_its_folder_going_away()
{
    QTemporaryDir dir;
    const QString open = dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("open/sub")));
    DirListBox dirs;
    QVERIFY(dirs.setPath(open));
    const int withSub = dirs.ListCount();
    QVERIFY(QDir(open).removeRecursively());
    dirs.Refresh();
    QCOMPARE(dirs.ListCount(), withSub - 1); // the ancestors stay, to go up from
    QCOMPARE(dirs.Path(), open);
    QVERIFY(dirs.setPath(dir.path()));
}

void FileListsTest::opening_a_removed_subfolder_just_refreshes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("gone")));
    DirListBox dirs;
    QVERIFY(dirs.setPath(dir.path()));
    QListWidgetItem *gone = dirs.item(dirs.ListCount() - 1);
    QCOMPARE(dirs.List(dirs.ListCount() - 1), dir.filePath(QStringLiteral("gone")));
    QVERIFY(QDir(dir.filePath(QStringLiteral("gone"))).removeRecursively());
    QSignalSpy changes(&dirs, &DirListBox::Change);
    emit dirs.itemActivated(gone); // as a double click does
    QCOMPARE(changes.count(), 0);
    QCOMPARE(dirs.Path(), dir.path());
    QCOMPARE(dirs.List(dirs.ListCount() - 1), dir.path());
}

void FileListsTest::typing_a_name_in_the_folder_list_goes_to_it_and_enter_opens_it()
{
    QTemporaryDir dir;
    for (const char *sub : {"alpha", "gamma", "Music", "music videos"})
        QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
    DirListBox dirs;
    dirs.resize(300, 300);
    QVERIFY(dirs.setPath(dir.path()));
    dirs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dirs));
    dirs.setFocus();
    QSignalSpy changes(&dirs, &DirListBox::Change);

    QTest::keyClick(&dirs, Qt::Key_G);
    QCOMPARE(dirs.List(dirs.currentRow()), dir.filePath(QStringLiteral("gamma")));
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&dirs, QStringLiteral("music "));
    QCOMPARE(dirs.List(dirs.currentRow()), dir.filePath(QStringLiteral("music videos")));
    QCOMPARE(changes.count(), 0); // moving is not opening
    QTest::keyClick(&dirs, Qt::Key_Return);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(dirs.Path(), dir.filePath(QStringLiteral("music videos")));
}

void FileListsTest::drive_list_shows_mount_points_with_labels()
{
    QTemporaryDir dir;
    const QString usb = dir.filePath(QStringLiteral("usb"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("usb")));
    DriveListBox drives;
    drives.setVolumeSource([&] {
        return QList<Volume>{volume(QStringLiteral("/"), "/dev/sda1", "ext4", QString()),
                             volume(usb, "/dev/sdb1", "vfat", QStringLiteral("HOLIDAY"))};
    });
    QCOMPARE(drives.ListCount(), 2);
    QCOMPARE(drives.List(0), QStringLiteral("/"));
    QCOMPARE(drives.List(1), usb + QStringLiteral(" [HOLIDAY]"));
    QSignalSpy changes(&drives, &DriveListBox::Change);
    QVERIFY(drives.setDrive(usb));
    QCOMPARE(drives.Drive(), usb);
    QCOMPARE(drives.currentText(), usb + QStringLiteral(" [HOLIDAY]"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(drives.isReady());
}

void FileListsTest::drive_set_in_code_is_refused_when_not_mounted_or_gone()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    DriveListBox drives;
    drives.setVolumeSource([&] {
        return QList<Volume>{volume(dir.path(), "tmpfs", "tmpfs", QString()),
                             volume(gone, "server:/x", "nfs", QString())};
    });
    QVERIFY(drives.setDrive(dir.path()));
    QSignalSpy changes(&drives, &DriveListBox::Change);
    QVERIFY(!drives.setDrive(gone));                              // listed, but its folder is not there
    QVERIFY(!drives.setDrive(dir.filePath(QStringLiteral("x")))); // not mounted at all
    QCOMPARE(drives.Drive(), dir.path());
    QCOMPARE(changes.count(), 0);
}

void FileListsTest::drive_picked_by_the_user_is_shown_even_when_it_cannot_be_opened()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    DriveListBox drives;
    drives.setVolumeSource([&] {
        return QList<Volume>{volume(dir.path(), "tmpfs", "tmpfs", QString()),
                             volume(gone, "/dev/sr0", "iso9660", QStringLiteral("DISC"))};
    });
    QVERIFY(drives.setDrive(dir.path()));
    QSignalSpy changes(&drives, &DriveListBox::Change);
    drives.setFocus();
    QTest::keyClick(&drives, Qt::Key_Down); // the user moves to the next drive
    QCOMPARE(changes.count(), 1);
    QCOMPARE(drives.Drive(), gone);
    QCOMPARE(drives.currentText(), gone + QStringLiteral(" [DISC]"));
    QVERIFY(!drives.isReady());
}

void FileListsTest::probe_answers_for_folders_only()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("f")));
    QVERIFY(FolderProbe::canOpen(dir.path()));
    QVERIFY(!FolderProbe::canOpen(dir.filePath(QStringLiteral("f"))));
    QVERIFY(!FolderProbe::canOpen(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!FolderProbe::canOpen(QString()));
}

QTEST_MAIN(FileListsTest)
#include "tst_filelists.moc"
