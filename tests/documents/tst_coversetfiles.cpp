#include "CommandLinePrint.h"
#include "CoverSetFile.h"
#include "DocumentWindow.h"
#include "ImageControl.h"
#include "PdfProbe.h"
#include "PrivateProfile.h"
#include "SettingsLocation.h"
#include "SSTab.h"
#include "SlotPictures.h"

#include <QLockFile>
#include <QTabBar>

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QUndoStack>
#include <QUrl>

namespace {

// Every field of two sets alike, pictures byte for byte.
void compareContents(const CoverSetContents &got, const CoverSetContents &want)
{
    QCOMPARE(got.covers.keys(), want.covers.keys());
    for (auto it = want.covers.cbegin(); it != want.covers.cend(); ++it) {
        const CoverSetEntry &g = got.covers.value(it.key());
        QVERIFY2(g.picture.bytes == it->picture.bytes, qPrintable(it.key()));
        QCOMPARE(g.picture.format, it->picture.format);
        QCOMPARE(g.picture.originalName, it->picture.originalName);
        QCOMPARE(g.fit, it->fit);
        QCOMPARE(g.extra, it->extra);
    }
    QCOMPARE(got.ticked, want.ticked);
    QCOMPARE(got.active, want.active);
}

// The set as a file keeps it: each picture named by its file's name only.
CoverSetContents asStored(CoverSetContents c)
{
    for (CoverSetEntry &e : c.covers)
        e.picture.originalName = QFileInfo(e.picture.originalName).fileName();
    return c;
}

QList<QRectF> printedPlaces(const CoverSet &set, const QString &pdf)
{
    CommandLinePrint::Request request;
    request.pdf = pdf;
    const CommandLinePrint::Outcome o = CommandLinePrint::printSet(request, set, QString());
    if (o.status != CommandLinePrint::Done)
        qWarning("printing failed: %s", qPrintable(o.message));
    QList<QRectF> places;
    for (const PdfProbe::Page &page : PdfProbe::read(pdf).pages)
        for (const PdfProbe::Image &image : page.images)
            places.append(image.visible());
    return places;
}

QMimeData *filesDropped(const QString &file)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    return data;
}

void drop(QWidget *on, const QString &file)
{
    std::unique_ptr<QMimeData> data(filesDropped(file));
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &dropped);
    QCoreApplication::processEvents();
}

} // namespace

class CoverSetFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void the_file_menu_holds_the_set_items_before_print();
    void a_set_saved_new_and_opened_again_comes_back_whole();
    void caption_names_the_set_and_its_unsaved_changes_data();
    void caption_names_the_set_and_its_unsaved_changes();
    void unsaved_changes_are_asked_about_data();
    void unsaved_changes_are_asked_about();
    void a_set_never_saved_closes_without_a_question();
    void recent_sets_newest_first_eight_at_most();
    void a_recent_set_gone_is_dropped_with_a_message();
    void a_file_that_cannot_be_used_leaves_the_window_as_it_was();
    void a_set_opens_without_what_it_cannot_use();
    void a_failed_save_says_why_and_keeps_the_set_unsaved();
    void a_set_dropped_on_the_window_opens_data();
    void a_set_dropped_on_the_window_opens();
    void files_named_at_start_open_data();
    void files_named_at_start_open();
    void the_recovery_copy_follows_unsaved_work();
    void a_pasted_picture_is_kept_in_the_copy_as_png();
    void a_left_recovery_copy_is_offered_at_start_data();
    void a_left_recovery_copy_is_offered_at_start();
    void a_copy_whose_program_still_runs_is_not_offered();
};

void CoverSetFilesTest::the_file_menu_holds_the_set_items_before_print()
{
    DocumentWindow d;
    d.make();
    auto *fileMenu = d.window->findChild<QMenu *>(QStringLiteral("FileMenu"));
    QVERIFY(fileMenu);
    QStringList items;
    for (QAction *a : fileMenu->actions())
        items.append(a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
    QCOMPARE(items.mid(0, 7), (QStringList{"New Cover Set|Ctrl+N", "Open Cover Set...|Ctrl+O", "Save Cover Set|Ctrl+S",
                                           "Save Cover Set As...|Ctrl+Shift+S", "Recent Cover Sets|", "-",
                                           "&Print|"}));
    QVERIFY(!d.files().recentMenu()->menuAction()->isEnabled()); // nothing opened yet
}

void CoverSetFilesTest::a_set_saved_new_and_opened_again_comes_back_whole()
{
    DocumentWindow d;
    d.make();
    d.fillAll();
    const CoverSetContents before = d.set().contents();
    const QList<QRectF> printedBefore = printedPlaces(d.set(), d.path(QStringLiteral("before.pdf")));
    QCOMPARE(printedBefore.size(), 3);

    d.saveAnswers = {d.path(QStringLiteral("covers"))}; // the dialog adds no extension here
    QVERIFY(d.files().saveAs());
    const QString file = d.path(QStringLiteral("covers.kovra"));
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(d.dialogStarts.last(), QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                        .filePath(QStringLiteral("Untitled.kovra")));
    QVERIFY(!d.set().isModified());

    QVERIFY(d.files().newSet());
    for (CoverKind kind : CoverCatalogue::kinds())
        QVERIFY(d.set().picture(kind).isNull());
    QVERIFY(d.set().ticked().isEmpty());
    QCOMPARE(d.set().fileName(), QString());

    d.openAnswers = {file};
    QVERIFY(d.files().open());
    QCOMPARE(d.dialogStarts.last(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    compareContents(d.set().contents(), asStored(before));
    QCOMPARE(d.set().fileName(), file);
    QVERIFY(!d.set().isModified());
    QCOMPARE(d.boxes.shown.size(), 0);
    // In the file each picture is named by its file's name only.
    const CoverSetFile::Opened stored = CoverSetFile::read(file);
    for (const CoverSetEntry &e : stored.contents.covers)
        QVERIFY2(!e.picture.originalName.contains(QLatin1Char('/')), qPrintable(e.picture.originalName));
    // And its pictures are the files they came from, byte for byte.
    for (CoverKind kind : CoverCatalogue::kinds())
        QCOMPARE(stored.contents.covers.value(CoverCatalogue::info(kind).SettingsKey()).picture.bytes,
                 readBytes(d.set().pictureName(kind).isEmpty() ? QString() : d.path(d.set().pictureName(kind))));

    const QList<QRectF> printedAfter = printedPlaces(d.set(), d.path(QStringLiteral("after.pdf")));
    QCOMPARE(printedAfter.size(), printedBefore.size());
    constexpr double mm = 72.0 / 25.4;
    for (int i = 0; i < printedBefore.size(); ++i) {
        const QRectF a = printedBefore[i], b = printedAfter[i];
        for (double delta : {a.left() - b.left(), a.top() - b.top(), a.right() - b.right(), a.bottom() - b.bottom()})
            QVERIFY2(qAbs(delta) < 0.01 * mm, qPrintable(QStringLiteral("cover %1 moved by %2 pt").arg(i).arg(delta)));
    }
}

enum class Step { Change, Save, Undo, New, Open };

void CoverSetFilesTest::caption_names_the_set_and_its_unsaved_changes_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("caption");
    QTest::newRow("nothing done") << QList<Step>{} << "Kovra 2";
    QTest::newRow("changes, nothing ever saved") << QList<Step>{Step::Change} << "Kovra 2";
    QTest::newRow("saved") << QList<Step>{Step::Change, Step::Save} << "a.kovra - Kovra 2";
    QTest::newRow("changed after the save") << QList<Step>{Step::Change, Step::Save, Step::Change}
                                            << "*a.kovra - Kovra 2";
    QTest::newRow("undone back to the save") << QList<Step>{Step::Change, Step::Save, Step::Change, Step::Undo}
                                             << "a.kovra - Kovra 2";
    QTest::newRow("a tick after the open") << QList<Step>{Step::Open, Step::Change} << "*a.kovra - Kovra 2";
    QTest::newRow("new after a save") << QList<Step>{Step::Change, Step::Save, Step::New} << "Untitled - Kovra 2";
    QTest::newRow("changed after new") << QList<Step>{Step::Change, Step::Save, Step::New, Step::Change}
                                       << "*Untitled - Kovra 2";
}

void CoverSetFilesTest::caption_names_the_set_and_its_unsaved_changes()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, caption);
    DocumentWindow d;
    {
        // A set on disk to open.
        CoverSetContents c;
        CoverSetEntry front;
        front.picture.bytes = readBytes(d.picture(QStringLiteral("f.png"), {40, 30}, "png"));
        front.picture.format = "png";
        c.covers.insert(QStringLiteral("Front"), front);
        QVERIFY(CoverSetFile::write(d.path(QStringLiteral("a.kovra")), c).ok());
    }
    d.make();
    d.boxes.answers = {MsgBox::No, MsgBox::No};
    for (Step step : steps) {
        switch (step) {
        case Step::Change:
        case Step::Undo:
            // A tick is an unsaved change as much as a picture; ticking back undoes it.
            d.set().setTicked(CoverKind::Front, !d.set().isTicked(CoverKind::Front));
            break;
        case Step::Save: d.saveAnswers = {d.path(QStringLiteral("a.kovra"))}; QVERIFY(d.files().save()); break;
        case Step::New: QVERIFY(d.files().newSet()); break;
        case Step::Open: QVERIFY(d.files().openFile(d.path(QStringLiteral("a.kovra")))); break;
        }
    }
    QCOMPARE(d.window->windowTitle(), caption);
}

void CoverSetFilesTest::unsaved_changes_are_asked_about_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("fileHasChange");
    QTest::newRow("Save") << int(MsgBox::Yes) << true << true;
    QTest::newRow("Don't Save") << int(MsgBox::No) << true << false;
    QTest::newRow("Cancel") << int(MsgBox::Cancel) << false << false;
}

void CoverSetFilesTest::unsaved_changes_are_asked_about()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, fileHasChange);
    DocumentWindow d;
    d.make();
    d.put(CoverKind::Front, d.picture(QStringLiteral("front.jpg"), {80, 80}, "jpg"));
    d.saveAnswers = {d.path(QStringLiteral("mine.kovra"))};
    QVERIFY(d.files().save());
    d.put(CoverKind::Back, d.picture(QStringLiteral("back.png"), {60, 50}, "png"));

    // New asks first, and Cancel keeps everything.
    d.boxes.answers = {MsgBox::Cancel};
    QVERIFY(!d.files().newSet());
    QVERIFY(!d.set().picture(CoverKind::Back).isNull());

    d.boxes.answers = {answer};
    d.boxes.shown.clear();
    d.window->close();
    QCOMPARE(d.boxes.shown.size(), 1);
    QCOMPARE(d.boxes.shown[0].text, QStringLiteral("Save changes to mine.kovra?"));
    QCOMPARE(d.boxes.shown[0].flags & 0x7, int(MsgBox::SaveDontSaveCancel));
    QCOMPARE(d.ended, closed ? 1 : 0);
    QCOMPARE(d.set().isModified(), !fileHasChange);
    const CoverSetFile::Opened onDisk = CoverSetFile::read(d.path(QStringLiteral("mine.kovra")));
    QVERIFY(onDisk.ok());
    QCOMPARE(!onDisk.contents.covers.value(QStringLiteral("Back")).picture.isNull(), fileHasChange);
}

void CoverSetFilesTest::a_set_never_saved_closes_without_a_question()
{
    DocumentWindow d;
    d.make();
    d.put(CoverKind::Front, d.picture(QStringLiteral("front.jpg"), {80, 80}, "jpg"));
    QVERIFY(d.set().isModified());
    d.window->close();
    QCOMPARE(d.boxes.shown.size(), 0);
    QCOMPARE(d.ended, 1);
}

void CoverSetFilesTest::recent_sets_newest_first_eight_at_most()
{
    DocumentWindow d;
    d.make();
    d.put(CoverKind::Front, d.picture(QStringLiteral("front.jpg"), {40, 40}, "jpg"));
    QStringList saved;
    for (int i = 0; i < 10; ++i) {
        saved.prepend(d.path(QStringLiteral("set%1.kovra").arg(i)));
        QVERIFY(d.files().saveTo(saved.first()));
    }
    // Opening one again moves it to the top, once.
    QVERIFY(d.files().openFile(saved.at(5)));
    saved.move(5, 0);
    const QStringList want = saved.mid(0, RecentCoverSets::MaxFiles);

    QStringList shown;
    for (QAction *a : d.files().recentMenu()->actions())
        shown.append(a->data().toString());
    QCOMPARE(shown, want);
    QCOMPARE(d.files().recentMenu()->actions().first()->text(), QStringLiteral("&1 set4.kovra"));
    // Kept in the settings file, for the next run.
    QCOMPARE(RecentCoverSets().files(), want);
    QCOMPARE(Profile::readString(QStringLiteral("RECENT"), QStringLiteral("File1"), QString(),
                                 SettingsLocation::readPath(), 4097),
             want.first());
    QCOMPARE(Profile::readString(QStringLiteral("MAIN"), QStringLiteral("File1"), QStringLiteral("none"),
                                 SettingsLocation::readPath(), 4097),
             QStringLiteral("none"));
}

void CoverSetFilesTest::a_recent_set_gone_is_dropped_with_a_message()
{
    DocumentWindow d;
    d.make();
    d.put(CoverKind::Front, d.picture(QStringLiteral("front.jpg"), {40, 40}, "jpg"));
    QVERIFY(d.files().saveTo(d.path(QStringLiteral("kept.kovra"))));
    QVERIFY(d.files().saveTo(d.path(QStringLiteral("gone.kovra"))));
    QVERIFY(QFile::remove(d.path(QStringLiteral("gone.kovra"))));
    QVERIFY(d.files().newSet());

    QAction *gone = d.files().recentMenu()->actions().first();
    QCOMPARE(gone->data().toString(), d.path(QStringLiteral("gone.kovra")));
    gone->trigger();
    QCOMPARE(d.boxes.shown.size(), 1);
    QVERIFY2(d.boxes.shown[0].text.startsWith(QStringLiteral("\u201Cgone.kovra\u201D is no longer there")),
             qPrintable(d.boxes.shown[0].text));
    QCOMPARE(RecentCoverSets().files(), QStringList{d.path(QStringLiteral("kept.kovra"))});
    QCOMPARE(d.files().recentMenu()->actions().size(), 1);
    QVERIFY(d.set().picture(CoverKind::Front).isNull()); // nothing opened

    d.files().recentMenu()->actions().first()->trigger();
    QVERIFY(!d.set().picture(CoverKind::Front).isNull());
}

void CoverSetFilesTest::a_file_that_cannot_be_used_leaves_the_window_as_it_was()
{
    DocumentWindow d;
    d.make();
    d.put(CoverKind::Back, d.picture(QStringLiteral("back.jpg"), {50, 40}, "jpg"));
    QVERIFY(d.files().saveTo(d.path(QStringLiteral("mine.kovra"))));
    const CoverSetContents before = d.set().contents();
    const QString caption = d.window->windowTitle();

    // A set whose only picture is not one.
    CoverSetContents c;
    CoverSetEntry bad;
    bad.picture.bytes = "not a picture at all";
    bad.picture.format = "png";
    c.covers.insert(QStringLiteral("Front"), bad);
    QVERIFY(CoverSetFile::write(d.path(QStringLiteral("bad.kovra")), c).ok());
    writeBytes(d.path(QStringLiteral("text.kovra")), "hello");

    for (const QString &name : {QStringLiteral("bad.kovra"), QStringLiteral("text.kovra")}) {
        d.boxes.shown.clear();
        QVERIFY(!d.files().openFile(d.path(name)));
        QCOMPARE(d.boxes.shown.size(), 1);
        QVERIFY2(d.boxes.shown[0].text.startsWith(QStringLiteral("\u201C%1\u201D could not be opened: ").arg(name)),
                 qPrintable(d.boxes.shown[0].text));
        compareContents(d.set().contents(), before);
        QCOMPARE(d.window->windowTitle(), caption);
        QCOMPARE(RecentCoverSets().files(), QStringList{d.path(QStringLiteral("mine.kovra"))});
    }
    QVERIFY(d.boxes.shown[0].text.contains(QStringLiteral("it is not a Kovra 2 cover set")));
}

void CoverSetFilesTest::a_set_opens_without_what_it_cannot_use()
{
    DocumentWindow d;
    d.make();
    CoverSetContents c;
    CoverSetEntry good;
    good.picture.bytes = readBytes(d.picture(QStringLiteral("good.png"), {40, 30}, "png"));
    good.picture.format = "png";
    c.covers.insert(QStringLiteral("Front"), good);
    CoverSetEntry bad;
    bad.picture.bytes = "not a picture";
    bad.picture.format = "jpeg";
    bad.picture.originalName = QStringLiteral("broken.jpg");
    c.covers.insert(QStringLiteral("Back"), bad);
    QVERIFY(CoverSetFile::write(d.path(QStringLiteral("half.kovra")), c).ok());

    QVERIFY(d.files().openFile(d.path(QStringLiteral("half.kovra"))));
    QCOMPARE(d.set().picture(CoverKind::Front).encoded(), good.picture.bytes);
    QVERIFY(d.set().picture(CoverKind::Back).isNull());
    QCOMPARE(d.boxes.shown.size(), 1);
    QVERIFY2(d.boxes.shown[0].text.contains(QStringLiteral("broken.jpg")), qPrintable(d.boxes.shown[0].text));
    QCOMPARE(d.window->windowTitle(), QStringLiteral("half.kovra - Kovra 2"));
}

void CoverSetFilesTest::a_failed_save_says_why_and_keeps_the_set_unsaved()
{
    DocumentWindow d;
    d.make();
    d.put(CoverKind::Front, d.picture(QStringLiteral("front.jpg"), {40, 40}, "jpg"));
    QVERIFY(d.files().saveTo(d.path(QStringLiteral("mine.kovra"))));
    d.put(CoverKind::Back, d.picture(QStringLiteral("back.jpg"), {40, 40}, "jpg"));
    const QString target = d.path(QStringLiteral("no such folder/other.kovra"));
    QVERIFY(!d.files().saveTo(target));
    QCOMPARE(d.boxes.shown.size(), 1);
    QVERIFY2(d.boxes.shown[0].text.startsWith(QStringLiteral("\u201Cother.kovra\u201D was not saved: it could not be saved (")),
             qPrintable(d.boxes.shown[0].text));
    QVERIFY(d.set().isModified());
    QCOMPARE(d.set().fileName(), d.path(QStringLiteral("mine.kovra")));
    QCOMPARE(d.window->windowTitle(), QStringLiteral("*mine.kovra - Kovra 2"));
}

void CoverSetFilesTest::a_set_dropped_on_the_window_opens_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::newRow("on a slot") << "slot" << "dropped.kovra";
    QTest::newRow("on a tab") << "tab" << "dropped.kovra";
    QTest::newRow("on the window, renamed without its extension") << "window" << "dropped";
}

void CoverSetFilesTest::a_set_dropped_on_the_window_opens()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    DocumentWindow d;
    d.make();
    CoverSetContents c;
    CoverSetEntry front;
    front.picture.bytes = readBytes(d.picture(QStringLiteral("f.png"), {40, 30}, "png"));
    front.picture.format = "png";
    c.covers.insert(QStringLiteral("Front"), front);
    c.ticked = {QStringLiteral("Front")};
    QVERIFY(CoverSetFile::write(d.path(name), c).ok());

    QWidget *on = target == QLatin1String("slot") ? static_cast<QWidget *>(d.window->slotFor(CoverKind::DS))
                  : target == QLatin1String("tab") ? static_cast<QWidget *>(d.window->SSTab1()->tabBar())
                                                   : d.window->centralWidget();
    drop(on, d.path(name));
    QTRY_COMPARE(d.set().fileName(), d.path(name));
    QCOMPARE(d.set().picture(CoverKind::Front).encoded(), front.picture.bytes);
    QVERIFY(d.set().picture(CoverKind::DS).isNull()); // not taken as a picture for the slot
    QVERIFY(d.set().isTicked(CoverKind::Front));
    QCOMPARE(d.boxes.shown.size(), 0);
    QVERIFY(d.window->slotFor(CoverKind::DS)->notice().isEmpty());
}

void CoverSetFilesTest::files_named_at_start_open_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("setFile");    // the set that must be open, or empty
    QTest::addColumn<int>("pictureIn");      // the kind whose slot holds picture.jpg, or -1
    QTest::addColumn<QString>("message");    // the start of the one message, or empty
    QTest::newRow("a set") << QStringList{"{set}"} << "{set}" << -1 << "";
    QTest::newRow("a picture goes to the open tab") << QStringList{"{picture}"} << "" << int(CoverKind::Back) << "";
    QTest::newRow("a set and a picture: the set's open tab") << QStringList{"{picture}", "{set}"} << "{set}"
                                                             << int(CoverKind::PSP) << "";
    QTest::newRow("a file that is not there") << QStringList{"{dir}/gone.jpg"} << "" << -1
                                              << "\u201Cgone.jpg\u201D could not be opened: there is no such file.";
    QTest::newRow("two pictures") << QStringList{"{picture}", "{dir}/other.png"} << "" << int(CoverKind::Back)
                                  << "Kovra 2 opens one cover set and one picture at a time; these were left: other.png.";
}

void CoverSetFilesTest::files_named_at_start_open()
{
    QFETCH(QStringList, files);
    QFETCH(QString, setFile);
    QFETCH(int, pictureIn);
    QFETCH(QString, message);
    DocumentWindow d;
    const QString picture = d.picture(QStringLiteral("picture.jpg"), {70, 50}, "jpg");
    d.picture(QStringLiteral("other.png"), {30, 30}, "png");
    CoverSetContents c;
    CoverSetEntry dvd;
    dvd.picture.bytes = readBytes(d.picture(QStringLiteral("d.png"), {40, 30}, "png"));
    dvd.picture.format = "png";
    c.covers.insert(QStringLiteral("DVD"), dvd);
    c.active = QStringLiteral("PSP");
    const QString set = d.path(QStringLiteral("start.kovra"));
    QVERIFY(CoverSetFile::write(set, c).ok());
    // The tab the last run left open (Back), with the folder it browsed.
    QVERIFY(Profile::WritePrivateProfileStrings(QStringLiteral("MAIN"),
                                                {{QStringLiteral("Drive"), QStringLiteral("/")},
                                                 {QStringLiteral("Dir"), d.dir.path()},
                                                 {QStringLiteral("Tab"), QStringLiteral("2")}},
                                                SettingsLocation::writePath()));
    const auto expand = [&](QString s) {
        return s.replace(QStringLiteral("{set}"), set).replace(QStringLiteral("{picture}"), picture)
            .replace(QStringLiteral("{dir}"), d.dir.path());
    };
    for (QString &f : files)
        f = expand(f);

    d.make(files);
    QCOMPARE(d.set().fileName(), expand(setFile));
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const bool holds = d.set().picture(kind).encoded() == readBytes(picture);
        QVERIFY2(holds == (int(kind) == pictureIn), CoverCatalogue::info(kind).TabCaption);
    }
    QCOMPARE(d.boxes.shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(d.boxes.shown[0].text, message);
    // A picture from outside is a change like any other: one Ctrl+Z takes it back.
    if (pictureIn >= 0) {
        QVERIFY(d.set().isModified());
        d.set().undoStack()->undo();
        QVERIFY(d.set().picture(CoverKind(pictureIn)).isNull());
    }
}

void CoverSetFilesTest::the_recovery_copy_follows_unsaved_work()
{
    DocumentWindow d;
    d.make();
    d.files().setRecoveryDelay(50);
    const QString copy = d.files().recovery().path();
    QVERIFY(copy.startsWith(d.path(QStringLiteral("state/kovra2/recovery/"))));
    QVERIFY(!QFileInfo::exists(copy));

    // Untitled work is kept as much as a named set's.
    d.put(CoverKind::Front, d.picture(QStringLiteral("front.jpg"), {40, 40}, "jpg"));
    d.set().setTicked(CoverKind::Front, true);
    QTRY_VERIFY(QFileInfo::exists(copy));
    d.files().recovery().waitForWrite();
    {
        const CoverSetFile::Opened o = CoverSetFile::read(copy);
        QVERIFY(o.ok());
        QCOMPARE(o.contents.ticked, QStringList{QStringLiteral("Front")});
        QCOMPARE(o.contents.covers.value(QStringLiteral("Front")).picture.bytes, d.set().picture(CoverKind::Front).encoded());
    }
    // Kept to the user alone.
    QCOMPARE(QFileInfo(copy).absoluteDir().path(), RecoveryCopy::folder());
    QVERIFY(!(QFile::permissions(RecoveryCopy::folder()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));

    // A save leaves nothing to recover.
    QVERIFY(d.files().saveTo(d.path(QStringLiteral("saved.kovra"))));
    QVERIFY(!QFileInfo::exists(copy));

    // A later change: again a copy, naming the file it belongs to; undone back to the save: gone.
    d.set().changeFitMode(CoverKind::Front, FitMode::Fill);
    QTRY_VERIFY(QFileInfo::exists(copy));
    d.files().recovery().waitForWrite();
    QCOMPARE(CoverSetFile::read(copy).contents.extra.value(QStringLiteral("recoveryOf")).toString(),
             d.path(QStringLiteral("saved.kovra")));
    d.set().undoStack()->undo();
    QVERIFY(!QFileInfo::exists(copy));

    // A normal exit, whatever the answer, leaves none either.
    d.set().changeFitMode(CoverKind::Front, FitMode::Fit);
    QTRY_VERIFY(QFileInfo::exists(copy));
    d.boxes.answers = {MsgBox::No};
    d.window->close();
    QCOMPARE(d.ended, 1);
    QVERIFY(!QFileInfo::exists(copy));
}

void CoverSetFilesTest::a_pasted_picture_is_kept_in_the_copy_as_png()
{
    DocumentWindow d;
    d.make();
    d.files().setRecoveryDelay(50);
    const QImage pasted = TestPictures::quadrants(64, 48);
    d.set().putPicture(CoverKind::Inside, Picture::fromImage(pasted));
    d.put(CoverKind::Back, d.picture(QStringLiteral("back.jpg"), {40, 40}, "jpg"));
    const QString copy = d.files().recovery().path();
    QTRY_VERIFY(QFileInfo::exists(copy));
    d.files().recovery().waitForWrite();
    const CoverSetFile::Opened o = CoverSetFile::read(copy);
    QVERIFY(o.ok());
    const CoverSetPicture inside = o.contents.covers.value(QStringLiteral("Inside")).picture;
    QCOMPARE(inside.format, QByteArray("png"));
    QCOMPARE(QImage::fromData(inside.bytes).convertToFormat(QImage::Format_RGB32), pasted);
    QCOMPARE(o.contents.covers.value(QStringLiteral("Back")).picture.bytes, readBytes(d.path(QStringLiteral("back.jpg"))));
}

namespace {

// The id of a process that has ended.
int finishedPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const int pid = int(p.processId());
    p.waitForFinished();
    return pid;
}

} // namespace

void CoverSetFilesTest::a_left_recovery_copy_is_offered_at_start_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("of"); // the file the work belonged to, or empty
    QTest::newRow("Yes, untitled work") << int(MsgBox::Yes) << "";
    QTest::newRow("Yes, a saved set's work") << int(MsgBox::Yes) << "mine.kovra";
    QTest::newRow("No") << int(MsgBox::No) << "";
}

void CoverSetFilesTest::a_left_recovery_copy_is_offered_at_start()
{
    QFETCH(int, answer);
    QFETCH(QString, of);
    DocumentWindow d;
    // What a run that crashed left: a whole set, as its recovery copy.
    const CoverSetContents left = d.wholeSet();
    CoverSetContents stored = left;
    if (!of.isEmpty())
        stored.extra.insert(QStringLiteral("recoveryOf"), d.path(of));
    QVERIFY(QDir().mkpath(RecoveryCopy::folder()));
    const QString orphan = QDir(RecoveryCopy::folder()).filePath(QStringLiteral("%1.kovra").arg(finishedPid()));
    QVERIFY(CoverSetFile::write(orphan, stored).ok());

    d.boxes.answers = {answer};
    d.make();
    QCOMPARE(d.boxes.shown.size(), 1);
    QCOMPARE(d.boxes.shown[0].text, QStringLiteral("Kovra 2 closed before your covers were saved. Open them again?"));
    QCOMPARE(d.boxes.shown[0].flags & 0x7, int(MsgBox::YesNo));
    QVERIFY(!QFileInfo::exists(orphan));
    if (answer == MsgBox::Yes) {
        compareContents(d.set().contents(), left);
        QVERIFY(!d.set().contents().extra.contains(QStringLiteral("recoveryOf")));
        QVERIFY(d.set().isModified());
        QCOMPARE(d.set().fileName(), of.isEmpty() ? QString() : d.path(of));
        QCOMPARE(d.window->windowTitle(), QStringLiteral("*%1 - Kovra 2").arg(of.isEmpty() ? QStringLiteral("Untitled") : of));
        // Still unsaved: this run's copy holds it now.
        QVERIFY(QFileInfo::exists(d.files().recovery().path()));
    } else {
        QVERIFY(d.set().picture(CoverKind::Front).isNull());
        QVERIFY(!QFileInfo::exists(d.files().recovery().path()));
        QCOMPARE(d.window->windowTitle(), QStringLiteral("Kovra 2"));
    }
    // Asked once only.
    d.window.reset();
    d.boxes.shown.clear();
    d.make();
    QCOMPARE(d.boxes.shown.size(), 0);
}

void CoverSetFilesTest::a_copy_whose_program_still_runs_is_not_offered()
{
    DocumentWindow d;
    QVERIFY(QDir().mkpath(RecoveryCopy::folder()));
    // Another copy of the program, running: its lock is held.
    const int other = finishedPid();
    const QString base = QDir(RecoveryCopy::folder()).filePath(QString::number(other));
    CoverSetContents c;
    CoverSetEntry front;
    front.picture.bytes = readBytes(d.picture(QStringLiteral("f.png"), {40, 30}, "png"));
    front.picture.format = "png";
    c.covers.insert(QStringLiteral("Front"), front);
    QVERIFY(CoverSetFile::write(base + QStringLiteral(".kovra"), c).ok());
    QLockFile held(base + QStringLiteral(".lock"));
    QVERIFY(held.tryLock(0));

    d.make();
    QCOMPARE(d.boxes.shown.size(), 0);
    QVERIFY(QFileInfo::exists(base + QStringLiteral(".kovra")));
    // Two programs at once keep copies of their own.
    QVERIFY(d.files().recovery().path() != base + QStringLiteral(".kovra"));
}

QTEST_MAIN(CoverSetFilesTest)
#include "tst_coversetfiles.moc"
