#include "App.h"
#include "CoverSet.h"
#include "DirListBox.h"
#include "FileListBox.h"
#include "FitModeSettings.h"
#include "ImageControl.h"
#include "PictureFiles.h"
#include "SSTab.h"
#include "SlotLoads.h"
#include "SlotPictures.h"
#include "frmcovercreator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

int rowOf(const FileListBox *list, const QString &name)
{
    for (int i = 0; i < list->ListCount(); ++i)
        if (list->List(i) == name)
            return i;
    return -1;
}

void clickFile(frmcovercreator &w, const QString &name)
{
    FileListBox *list = w.fileSelect();
    const QModelIndex index = list->model()->index(rowOf(list, name), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QVERIFY(waitForLoads(w));
}

void dropOn(QWidget *target, QMimeData *data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(waitForLoads(target));
}

QAction *editItem(frmcovercreator &w, const QString &name)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == QLatin1String("&Edit"))
            return a->menu()->findChild<QAction *>(name);
    return nullptr;
}

} // namespace

// Every way a picture or a fit mode reaches a cover is one step back with
// Ctrl+Z and one step forward with Ctrl+Shift+Z, named in the Edit menu.
class UndoTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void each_way_into_a_slot_is_one_undo_step_data();
    void each_way_into_a_slot_is_one_undo_step();
    void down_arrow_in_the_file_list_is_one_ctrl_z_from_the_old_picture();
    void the_edit_menu_stands_between_file_and_help();

private:
    QString put(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;
};

void UndoTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    App::setPath(m_dir->path()); // kovra2.ini goes here
    put(QStringLiteral("a first.jpg"), PictureFiles::jpeg(64, 48));
    put(QStringLiteral("b second.png"), PictureFiles::png(30, 40));
    m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(m_window->dirSelect()->setPath(m_dir->path()));
}

void UndoTest::cleanup()
{
    m_window.reset();
    App::setPath(QString());
    m_dir.reset();
}

QString UndoTest::put(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    PictureFiles::write(path, bytes);
    return path;
}

void UndoTest::each_way_into_a_slot_is_one_undo_step_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("a click in the file list") << "browser" << 0 << "Undo Picture in Front";
    QTest::newRow("a file dropped on the slot") << "drop" << 3 << "Undo Picture in DVD";
    QTest::newRow("a picture pasted") << "paste" << 6 << "Undo Picture in DS";
    QTest::newRow("a fit mode from the slot's menu") << "fit" << 7 << "Undo Fit Mode of SLIM";
}

void UndoTest::each_way_into_a_slot_is_one_undo_step()
{
    QFETCH(QString, way);
    QFETCH(int, tab);
    QFETCH(QString, undoText);
    frmcovercreator &w = *m_window;
    const CoverKind kind = CoverCatalogue::kinds()[size_t(tab)];
    w.SSTab1()->setTab(tab);
    QCOMPARE(w.coverSet().activeKind(), std::optional<CoverKind>(kind));
    // What the slot held before: a picture of its own, in Stretch.
    QImage old(12, 12, QImage::Format_RGB32);
    old.fill(Qt::blue);
    w.coverSet().setPicture(kind, Picture::fromImage(old));
    ImageControl *slot = w.slotFor(kind);

    const QString second = m_dir->filePath(QStringLiteral("b second.png"));
    if (way == QLatin1String("browser")) {
        clickFile(w, QStringLiteral("b second.png"));
    } else if (way == QLatin1String("drop")) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(second)});
        dropOn(slot, data.get());
    } else if (way == QLatin1String("paste")) {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(second)});
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(waitForLoads(w));
    } else {
        for (QAction *a : w.slotPictures()->menuFor(kind)->actions())
            if (a->text() == QLatin1String("Fill"))
                a->trigger();
    }
    const bool fit = way == QLatin1String("fit");
    if (fit) {
        QCOMPARE(slot->fitMode(), FitMode::Fill);
    } else {
        QCOMPARE(slot->picture().size(), QSize(30, 40));
        QCOMPARE(w.coverSet().pictureName(kind), second);
    }
    QCOMPARE(w.coverSet().undoStack()->count(), 1);
    QAction *undo = editItem(w, QStringLiteral("undo"));
    QVERIFY(undo);
    QCOMPARE(undo->text(), undoText);
    QVERIFY(undo->isEnabled());

    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(slot->picture().size(), QSize(12, 12));
    QCOMPARE(slot->fitMode(), FitMode::Stretch);
    QCOMPARE(w.coverSet().fitMode(kind), FitMode::Stretch);
    QCOMPARE(FitModeSettings().mode(kind), FitMode::Stretch); // the next run starts from the mode undone to
    QCOMPARE(editItem(w, QStringLiteral("redo"))->text(), QString(undoText).replace(QLatin1String("Undo"), QLatin1String("Redo")));

    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    if (fit) {
        QCOMPARE(slot->fitMode(), FitMode::Fill);
        QCOMPARE(FitModeSettings().mode(kind), FitMode::Fill);
    } else
        QCOMPARE(slot->picture().size(), QSize(30, 40));
}

void UndoTest::down_arrow_in_the_file_list_is_one_ctrl_z_from_the_old_picture()
{
    frmcovercreator &w = *m_window;
    w.SSTab1()->setTab(0);
    clickFile(w, QStringLiteral("a first.jpg"));
    const QByteArray chosen = w.coverSet().picture(CoverKind::Front).encoded();
    QCOMPARE(chosen.size(), QFileInfo(m_dir->filePath(QStringLiteral("a first.jpg"))).size());

    // The list keeps the focus: one press of Down loads the next file over it.
    QVERIFY(w.fileSelect()->hasFocus());
    QTest::keyClick(w.fileSelect(), Qt::Key_Down);
    QTRY_COMPARE(w.slotFor(CoverKind::Front)->picture().size(), QSize(30, 40));
    QCOMPARE(w.fileSelect()->FileName(), QStringLiteral("b second.png"));

    QTest::keyClick(w.fileSelect(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.slotFor(CoverKind::Front)->picture().encoded(), chosen);
    QCOMPARE(w.coverSet().picture(CoverKind::Front).encoded(), chosen);
    QCOMPARE(w.coverSet().pictureName(CoverKind::Front), m_dir->filePath(QStringLiteral("a first.jpg")));
    // The first picture is still a step of its own: the slot can be emptied again.
    QCOMPARE(editItem(w, QStringLiteral("undo"))->text(), QStringLiteral("Undo Picture in Front"));
    QTest::keyClick(w.fileSelect(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.slotFor(CoverKind::Front)->picture().isNull());
    QVERIFY(!editItem(w, QStringLiteral("undo"))->isEnabled());
}

void UndoTest::the_edit_menu_stands_between_file_and_help()
{
    QStringList titles;
    for (QAction *a : m_window->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Help")}));
    QAction *undo = editItem(*m_window, QStringLiteral("undo"));
    QAction *redo = editItem(*m_window, QStringLiteral("redo"));
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
