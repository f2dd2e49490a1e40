#include "App.h"
#include "CoverCanvas.h"
#include "CoverEditor.h"
#include "CoverSet.h"
#include "PaperSizes.h"
#include "Unprintable.h"
#include "ImageControl.h"
#include "SSTab.h"
#include "SlotPictures.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

namespace {

QImage quadrants()
{
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 150, 100, Qt::red);
    p.fillRect(150, 0, 150, 100, Qt::green);
    p.fillRect(0, 100, 150, 100, Qt::blue);
    p.fillRect(150, 100, 150, 100, Qt::yellow);
    return image;
}

// Everything an editor change can touch.
struct Snapshot
{
    QJsonObject extra;
    QJsonObject setExtra;
    FitMode fit;
    bool operator==(const Snapshot &o) const { return extra == o.extra && setExtra == o.setExtra && fit == o.fit; }
};

Snapshot snap(const CoverSet &set, CoverKind kind)
{
    return {set.extra(kind), set.setExtra(), set.fitMode(kind)};
}

using Change = std::function<void(CoverEditor &)>;

template<typename T> T *control(CoverEditor &e, const char *name)
{
    T *w = e.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void pick(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i < 0)
        qFatal("no item %s", qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class CoverEditorTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;

private slots:
    void initTestCase()
    {
        // No print system of the machine's: the editor asks a server that is not there.
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("CUPS_SERVER", QFile::encodeName(m_dir->filePath(QStringLiteral("no-cups.sock"))));
    }

    void init()
    {
        App::setPath(m_dir->path());
        m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
        m_window->coverSet().setPicture(CoverKind::Back, Picture::fromImage(quadrants()));
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        App::setPath(QString());
    }

    void the_editor_opens_from_the_slot_menu_a_double_click_and_the_edit_menu_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("slot menu") << "menu";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("Edit menu") << "edit";
    }

    void the_editor_opens_from_the_slot_menu_a_double_click_and_the_edit_menu()
    {
        QFETCH(QString, way);
        frmcovercreator &w = *m_window;
        w.SSTab1()->setTab(CoverCatalogue::index(CoverKind::Back));
        SlotPictures *pictures = w.slotPictures();
        QVERIFY(!pictures->editorFor(CoverKind::Back));
        if (way == QLatin1String("menu")) {
            QMenu *menu = pictures->menuFor(CoverKind::Back);
            emit menu->aboutToShow();
            QAction *edit = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == QLatin1String("Edit Cover..."))
                    edit = a;
            QVERIFY(edit);
            edit->trigger();
        } else if (way == QLatin1String("double-click")) {
            ImageControl *slot = w.slotFor(CoverKind::Back);
            QTest::mouseDClick(slot, Qt::LeftButton, {}, slot->rect().center());
        } else {
            QAction *edit = w.menuBar()->findChild<QAction *>(QStringLiteral("editCover"));
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("Edit Cover..."));
            QVERIFY(edit->isEnabled());
            edit->trigger();
        }
        CoverEditor *editor = pictures->editorFor(CoverKind::Back);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->kind(), CoverKind::Back);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Cover - Back"));
        // Asked again, the same window comes forward.
        QCOMPARE(pictures->editCover(CoverKind::Back), editor);
    }

    void edit_cover_is_disabled_on_the_scan_tab()
    {
        QAction *edit = m_window->menuBar()->findChild<QAction *>(QStringLiteral("editCover"));
        m_window->SSTab1()->setTab(CoverCatalogue::ScanTab);
        QVERIFY(!edit->isEnabled());
        m_window->SSTab1()->setTab(0);
        QVERIFY(edit->isEnabled());
    }

    void every_change_the_editor_makes_is_one_undo_step_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("undoText");
        // Each row starts with the editor open on Back with one title block chosen.
        QTest::newRow("add a block") << Change([](CoverEditor &e) { e.addBlock(WordRole::Tracks); })
                                     << "Words on Back";
        QTest::newRow("remove a block") << Change([](CoverEditor &e) { control<QPushButton>(e, "Remove")->click(); })
                                        << "Words on Back";
        QTest::newRow("typing a word") << Change([](CoverEditor &e) {
            QPlainTextEdit *text = control<QPlainTextEdit>(e, "Text");
            text->moveCursor(QTextCursor::End);
            QTest::keyClicks(text, QStringLiteral(" Live"));
        }) << "Words on Back";
        QTest::newRow("bold") << Change([](CoverEditor &e) { control<QCheckBox>(e, "Bold")->click(); }) << "Words on Back";
        QTest::newRow("italic") << Change([](CoverEditor &e) { control<QCheckBox>(e, "Italic")->click(); }) << "Words on Back";
        QTest::newRow("size") << Change([](CoverEditor &e) { control<QComboBox>(e, "Size")->setCurrentText(QStringLiteral("14")); })
                              << "Words on Back";
        QTest::newRow("alignment") << Change([](CoverEditor &e) { pick(control<QComboBox>(e, "Alignment"), QStringLiteral("Right")); })
                                   << "Words on Back";
        QTest::newRow("outline") << Change([](CoverEditor &e) { pick(control<QComboBox>(e, "OutlineorShadow"), QStringLiteral("Outline")); })
                                 << "Words on Back";
        QTest::newRow("panel") << Change([](CoverEditor &e) { pick(control<QComboBox>(e, "Panel"), QStringLiteral("Spine")); })
                               << "Words on Spine";
        QTest::newRow("anchor") << Change([](CoverEditor &e) { pick(control<QComboBox>(e, "Anchor"), QStringLiteral("Bottom")); })
                                << "Words on Back";
        QTest::newRow("drag a block") << Change([](CoverEditor &e) { e.moveBlock(0, QPointF(5, 10)); }) << "Words on Back";
        QTest::newRow("spine direction") << Change([](CoverEditor &e) {
            pick(control<QComboBox>(e, "Spinetextreads"), QStringLiteral("Bottom to top"));
        }) << "Spine text reads";
        QTest::newRow("move the picture") << Change([](CoverEditor &e) { e.movePicture(QPointF(10, -4)); })
                                          << "Picture moved in Back";
        QTest::newRow("drag the picture by hand") << Change([](CoverEditor &e) {
            CoverCanvas *canvas = e.canvas();
            const QPoint from = canvas->coverRect().center().toPoint() + QPoint(0, 60); // below the title
            QTest::mousePress(canvas, Qt::LeftButton, {}, from);
            QTest::mouseMove(canvas, from + QPoint(20, 5));
            QTest::mouseMove(canvas, from + QPoint(40, 10));
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(40, 10));
        }) << "Picture moved in Back";
        QTest::newRow("wheel zooms the picture with Ctrl") << Change([](CoverEditor &e) {
            CoverCanvas *canvas = e.canvas();
            QWheelEvent wheel(canvas->coverRect().center(), canvas->mapToGlobal(canvas->coverRect().center()), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(canvas, &wheel);
        }) << "Picture zoomed in Back";
        QTest::newRow("zoom the picture") << Change([](CoverEditor &e) { control<QPushButton>(e, "ZoomIn")->click(); })
                                          << "Picture zoomed in Back";
        QTest::newRow("turn right") << Change([](CoverEditor &e) { control<QPushButton>(e, "TurnRight")->click(); })
                                    << "Picture turned in Back";
        QTest::newRow("turn left") << Change([](CoverEditor &e) { control<QPushButton>(e, "TurnLeft")->click(); })
                                   << "Picture turned in Back";
        QTest::newRow("fit mode") << Change([](CoverEditor &e) { pick(control<QComboBox>(e, "Placement"), QStringLiteral("Fit")); })
                                  << "Fit Mode of Back";
        QTest::newRow("by hand") << Change([](CoverEditor &e) { pick(control<QComboBox>(e, "Placement"), QStringLiteral("By Hand")); })
                                 << "Placed by hand in Back";
    }

    void every_change_the_editor_makes_is_one_undo_step()
    {
        QFETCH(Change, change);
        QFETCH(QString, undoText);
        CoverSet &set = m_window->coverSet();
        CoverEditor *editor = m_window->slotPictures()->editCover(CoverKind::Back);
        editor->addBlock(WordRole::Title);
        QUndoStack *undo = set.undoStack();
        const int steps = undo->count();
        const Snapshot before = snap(set, CoverKind::Back);

        change(*editor);
        const Snapshot after = snap(set, CoverKind::Back);
        QVERIFY2(!(after == before), "the change reached the set");
        QCOMPARE(undo->count(), steps + 1);
        QCOMPARE(undo->undoText(), undoText);

        undo->undo();
        QVERIFY(snap(set, CoverKind::Back) == before);
        undo->redo();
        QVERIFY(snap(set, CoverKind::Back) == after);
    }

    void a_placement_by_hand_reaches_the_print_and_reset_takes_it_away()
    {
        CoverSet &set = m_window->coverSet();
        set.setTicked(CoverKind::Back, true);
        CoverEditor *editor = m_window->slotPictures()->editCover(CoverKind::Back);
        control<QPushButton>(*editor, "TurnRight")->click();
        const PicturePlacement placed = set.selection().placement.value(CoverKind::Back);
        QCOMPARE(placed.turn, 90);
        // Fill of the turned 300 x 200 picture on the wide back insert: the whole height of it, turned.
        QVERIFY(placed.crop.height() > 0 && placed.crop.height() <= 200.0 + 1e-9);
        QCOMPARE(control<QComboBox>(*editor, "Placement")->currentText(), QStringLiteral("By Hand"));
        control<QPushButton>(*editor, "Reset")->click();
        QVERIFY(!set.selection().placement.contains(CoverKind::Back));
    }

    void the_strip_the_printer_cannot_reach_is_what_overhangs_its_border_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<QRectF>("strip"); // mm from the cover's top-left; empty: none
        // Front (120.65 mm square) at the printable area's corner: inside any usual border.
        QTest::newRow("front, usual border") << int(CoverKind::Front) << QMarginsF(18, 18, 18, 18) << QRectF();
        // A Letter sheet with 4 in left and 3 in below unprintable: 4.5 x 8 in printable;
        // the 4.75 in Front reaches 0.25 in past its right edge.
        QTest::newRow("front, wide border") << int(CoverKind::Front) << QMarginsF(288, 0, 0, 216)
                                            << QRectF(4.5 * 25.4, 0, 0.25 * 25.4, 4.75 * 25.4);
    }

    void the_strip_the_printer_cannot_reach_is_what_overhangs_its_border()
    {
        QFETCH(int, kind);
        QFETCH(QMarginsF, margins);
        QFETCH(QRectF, strip);
        PrinterCapabilities caps;
        caps.name = QStringLiteral("P");
        caps.papers = {PaperOffer{PaperSizes::Letter, margins}};
        caps.defaultPaper = PaperSizes::Letter;
        const QPainterPath lost = Unprintable::of(CoverKind(kind), {}, caps);
        if (strip.isEmpty()) {
            QVERIFY(lost.boundingRect().isEmpty());
            return;
        }
        const QRectF got = lost.boundingRect();
        const double mm = 0.01;
        QVERIFY2(qAbs(got.left() - strip.left()) < mm && qAbs(got.right() - strip.right()) < mm
                     && qAbs(got.top() - strip.top()) < mm && qAbs(got.bottom() - strip.bottom()) < mm,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    void a_new_picture_or_a_fit_mode_ends_the_placement_by_hand_in_one_step_data()
    {
        QTest::addColumn<bool>("newPicture");
        QTest::newRow("a new picture") << true;
        QTest::newRow("Fill from the slot's menu") << false;
    }

    void a_new_picture_or_a_fit_mode_ends_the_placement_by_hand_in_one_step()
    {
        QFETCH(bool, newPicture);
        CoverSet &set = m_window->coverSet();
        CoverEditor *editor = m_window->slotPictures()->editCover(CoverKind::Back);
        editor->turnPicture(90);
        QVERIFY(set.placementOf(CoverKind::Back).isSet());
        const Snapshot placed = snap(set, CoverKind::Back);
        const int steps = set.undoStack()->count();
        if (newPicture) {
            set.putPicture(CoverKind::Back, Picture::fromImage(quadrants().scaled(90, 60)));
        } else {
            QMenu *menu = m_window->slotPictures()->menuFor(CoverKind::Back);
            emit menu->aboutToShow();
            for (QAction *a : menu->actions())
                if (a->text() == QLatin1String("Fill"))
                    a->trigger();
        }
        QVERIFY(!set.placementOf(CoverKind::Back).isSet());
        QCOMPARE(editor->findChild<QComboBox *>(QStringLiteral("Placement"))->currentText(),
                 newPicture ? fitModeName(set.fitMode(CoverKind::Back)) : QStringLiteral("Fill"));
        QCOMPARE(set.undoStack()->count(), steps + 1);
        set.undoStack()->undo();
        QVERIFY(snap(set, CoverKind::Back) == placed);
        QCOMPARE(set.picture(CoverKind::Back).size(), QSize(300, 200));
    }

    void every_control_has_a_name_for_screen_readers()
    {
        CoverEditor *editor = m_window->slotPictures()->editCover(CoverKind::Back);
        editor->addBlock(WordRole::Spine);
        editor->addBlock(WordRole::Title);
        if (qEnvironmentVariableIsSet("KOVRA_EDITOR_GRAB"))
            editor->grab().save(qEnvironmentVariable("KOVRA_EDITOR_GRAB"));
        const QList<QWidget *> controls = editor->findChildren<QWidget *>();
        for (QWidget *w : controls) {
            const bool interactive = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                                     || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<CoverCanvas *>(w);
            if (!interactive || !w->parentWidget() || qobject_cast<QComboBox *>(w->parentWidget()))
                continue;
            const QString name = w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
            QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className())));
        }
    }

    void the_editor_keeps_its_size_for_the_next_time()
    {
        CoverEditor *editor = m_window->slotPictures()->editCover(CoverKind::Back);
        editor->resize(1010, 690);
        editor->close();
        QTRY_VERIFY(!m_window->slotPictures()->editorFor(CoverKind::Back));
        CoverEditor *again = m_window->slotPictures()->editCover(CoverKind::Front);
        QCOMPARE(again->size(), QSize(1010, 690));
        QFile ini(m_dir->filePath(QStringLiteral("kovra2.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("[EDITOR]"));
        QVERIFY(!text.contains("[MAIN]") || text.indexOf("Size=") > text.indexOf("[EDITOR]"));
    }
};

QTEST_MAIN(CoverEditorTest)
#include "tst_covereditor.moc"
