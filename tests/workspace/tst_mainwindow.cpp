#include "App.h"
#include "CheckBox.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "ImageControl.h"
#include "RecordingMsgBox.h"
#include "SSTab.h"
#include "Screen.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A twips rectangle read back from a widget's pixel geometry; layouts are
// converted at 15 twips a pixel, so each edge may be off by half a pixel.
bool sameTwips(const QRect &pixels, const QRect &twips)
{
    const auto near = [](int px, int tw) { return qAbs(px * 15 - tw) <= 8; };
    return near(pixels.x(), twips.x()) && near(pixels.y(), twips.y()) && near(pixels.width(), twips.width())
           && near(pixels.height(), twips.height());
}

QString menuText(const QAction *a)
{
    return a->isSeparator() ? QStringLiteral("-") : a->text();
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void window_has_its_caption_and_buttons();
    void controls_sit_at_their_places_data();
    void controls_sit_at_their_places();
    void ten_tabs_in_one_row_each_with_its_slot();
    void check_boxes_have_catalogue_captions_and_tips();
    void print_button_starts_disabled();
    void menus_hold_every_item_in_order_data();
    void menus_hold_every_item_in_order();
    void toolbar_has_six_named_buttons();
    void focus_follows_the_layout_order();
    void every_control_has_an_accessible_name();

    void print_command_refuses_while_nothing_is_ticked_data();
    void print_command_refuses_while_nothing_is_ticked();
    void print_command_presses_the_print_button_when_enabled();
    void toolbar_index_outside_the_table_does_nothing();

    void modal_windows_get_the_hourglass_and_give_it_back_data();
    void modal_windows_get_the_hourglass_and_give_it_back();

    void border_drag_snaps_back_to_the_fixed_size();
    void start_up_runs_its_steps_in_order();
    void shutdown_runs_its_steps_in_order_data();
    void shutdown_runs_its_steps_in_order();

private:
    QTemporaryDir m_appDir;
};

void MainWindowTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_appDir.isValid());
    App::setPath(m_appDir.path());
}

void MainWindowTest::window_has_its_caption_and_buttons()
{
    frmcovercreator w;
    QCOMPARE(w.objectName(), QStringLiteral("frmcovercreator"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kovra 2"));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.centralWidget()->size(), QSize(700, 476)); // 10500 x 7140 twips
}

void MainWindowTest::controls_sit_at_their_places_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips"); // relative to the parent: client area, frame or tab control
    QTest::addColumn<QString>("text"); // caption or tooltip
    QTest::newRow("Toolbar1") << "Toolbar1" << QRect(0, 0, 10500, 660) << "";
    QTest::newRow("frame Drives") << "frameDrives" << QRect(120, 720, 4335, 735) << "Drives";
    QTest::newRow("drvSelect") << "drvSelect" << QRect(120, 240, 4125, 315) << "Current drive.";
    QTest::newRow("frame Directories") << "frameDirectories" << QRect(120, 1680, 4335, 2055) << "Directories";
    QTest::newRow("dirSelect") << "dirSelect" << QRect(120, 240, 4125, 1665) << "Current directory.";
    QTest::newRow("frame Files") << "frameFiles" << QRect(120, 3840, 4335, 2895) << "Files";
    QTest::newRow("fileSelect") << "fileSelect" << QRect(120, 280, 4125, 2430) << "Available files.";
    QTest::newRow("SSTab1") << "SSTab1" << QRect(4560, 840, 5775, 4845) << "Image display area.";
    QTest::newRow("frame Print Options") << "framePrintOptions" << QRect(4560, 5760, 5775, 975) << "Print Options";
    QTest::newRow("Check1") << "Check1" << QRect(240, 240, 735, 295) << "Front";
    QTest::newRow("Check5") << "Check5" << QRect(240, 600, 855, 255) << "Mini CD";
    QTest::newRow("Check7") << "Check7" << QRect(2400, 600, 735, 195) << "DS";
    QTest::newRow("Check8") << "Check8" << QRect(3360, 600, 735, 195) << "SLIM";
    QTest::newRow("cmdPrint") << "cmdPrint" << QRect(4200, 360, 1335, 375) << "Print covers.";
    QTest::newRow("Image1") << "Image1" << QRect(120, 480, 5535, 4245) << "Cover image.";
    QTest::newRow("Image8") << "Image8" << QRect(120, 480, 5535, 4245) << "Cover image.";
    QTest::newRow("Image20") << "Image20" << QRect(120, 480, 5535, 3615) << "Scanned Picture";
    QTest::newRow("trayicon") << "trayicon" << QRect(9120, 120, 495, 495) << "";
    QTest::newRow("Text1") << "Text1" << QRect(120, 4380, 375, 285) << "";
}

void MainWindowTest::controls_sit_at_their_places()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    frmcovercreator w;
    QWidget *control = w.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QVERIFY2(sameTwips(control->geometry(), twips),
             qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 px").arg(name).arg(control->x()).arg(control->y())
                            .arg(control->width()).arg(control->height())));
    if (text.isEmpty())
        return;
    if (auto *box = qobject_cast<QGroupBox *>(control))
        QCOMPARE(box->title(), text);
    else if (auto *check = qobject_cast<CheckBox *>(control))
        QCOMPARE(check->text(), text);
    else
        QCOMPARE(control->toolTip(), text);
}

void MainWindowTest::ten_tabs_in_one_row_each_with_its_slot()
{
    frmcovercreator w;
    w.resize(w.fixedClientSize());
    w.show();
    SSTab *tabs = w.SSTab1();
    // "More" comes after Scan, so that stored tab numbers keep their meaning.
    const QStringList captions = {"Front", "Inside", "Back", "DVD", "Mini", "PSP", "DS", "SLIM", "Scan", "More"};
    QCOMPARE(tabs->count(), captions.size());
    const int rowTop = tabs->tabBar()->tabRect(0).top();
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(tabs->caption(i), captions[i]);
        const QRect r = tabs->tabBar()->tabRect(i);
        QCOMPARE(r.top(), rowTop);
        QVERIFY2(tabs->tabBar()->geometry().contains(tabs->tabBar()->mapTo(tabs, r.bottomRight())), qPrintable(captions[i]));
        const QString slotName = i < 8    ? QStringLiteral("Image%1").arg(i + 1)
                                 : i == 8 ? QStringLiteral("Image20")
                                          : QStringLiteral("ImageMore");
        auto *slot = tabs->page(i)->findChild<ImageControl *>(slotName);
        QVERIFY2(slot, qPrintable(slotName));
        QVERIFY(slot->picture().isNull());
    }
    QCOMPARE(tabs->Tab(), 0);
    tabs->setTab(4);
    QCOMPARE(tabs->Caption(), QStringLiteral("Mini"));
    tabs->setTab(10);
    QCOMPARE(tabs->Tab(), 4);
}

void MainWindowTest::check_boxes_have_catalogue_captions_and_tips()
{
    frmcovercreator w;
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const CoverKindInfo &row = CoverCatalogue::info(kind);
        CheckBox *box = w.checkFor(kind);
        QCOMPARE(box->objectName(), QString::fromLatin1(row.CheckBox));
        QCOMPARE(box->text(), QString::fromLatin1(row.CheckCaption));
        QCOMPARE(box->toolTip(), QString::fromLatin1(row.CheckToolTip));
        QCOMPARE(box->Value(), 0);
        QVERIFY(box->isEnabled());
        QVERIFY(!box->isTristate());
    }
}

void MainWindowTest::print_button_starts_disabled()
{
    frmcovercreator w;
    QCOMPARE(w.cmdPrint()->text(), QStringLiteral("Print"));
    QVERIFY(!w.cmdPrint()->isEnabled());
}

void MainWindowTest::menus_hold_every_item_in_order_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("File") << "&File" << QStringList{"&Print", "-", "&Select Printer", "-", "E&xit"}
                          << QStringList{"Print", "lineage", "A", "lineage2", "exit"};
    QTest::newRow("Help") << "&Help"
                          << QStringList{"Help &Contents", "-", "&System Information", "&Report A Bug", "&Visit Website", "-", "&About"}
                          << QStringList{"contents", "blankline", "systeminformation", "reportabug", "visitwebsite", "line", "about"};
}

void MainWindowTest::menus_hold_every_item_in_order()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, names);
    frmcovercreator w;
    QMenu *found = nullptr;
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == menu)
            found = a->menu();
    QVERIFY(found);
    QStringList gotCaptions, gotNames;
    for (QAction *a : found->actions()) {
        gotCaptions << menuText(a);
        gotNames << a->objectName();
        QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(gotCaptions, captions);
    QCOMPARE(gotNames, names);
}

void MainWindowTest::toolbar_has_six_named_buttons()
{
    frmcovercreator w;
    const QStringList tips = {"Print Cover", "About", "System Information", "Report A Bug", "Help", "Visit Website"};
    const QList<QAction *> actions = w.Toolbar1()->actions();
    QCOMPARE(actions.size(), tips.size());
    QCOMPARE(w.Toolbar1()->iconSize(), QSize(32, 32));
    for (int i = 0; i < tips.size(); ++i) {
        QCOMPARE(actions[i]->toolTip(), tips[i]);
        QVERIFY(!actions[i]->icon().isNull());
        QVERIFY(!actions[i]->icon().pixmap(32, 32).isNull());
        auto *button = qobject_cast<QToolButton *>(w.Toolbar1()->widgetForAction(actions[i]));
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(39, 38)); // 585 x 570 twips
    }
}

void MainWindowTest::focus_follows_the_layout_order()
{
    frmcovercreator w;
    QStringList expected = {"drvSelect", "dirSelect", "fileSelect", "SSTab1TabBar"};
    for (int i = 1; i <= 8; ++i)
        expected << QStringLiteral("Check%1").arg(i);
    expected << "cmdPrint";
    QWidget *at = w.drvSelect();
    QStringList got = {at->objectName()};
    while (got.size() < expected.size()) {
        at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus || at->objectName().isEmpty() || at->focusProxy())
            at = at->nextInFocusChain();
        got << at->objectName();
    }
    QCOMPARE(got, expected);
}

void MainWindowTest::every_control_has_an_accessible_name()
{
    frmcovercreator w;
    QStringList names;
    auto nameOf = [](QWidget *wd) {
        if (!wd->accessibleName().isEmpty())
            return wd->accessibleName();
        if (auto *b = qobject_cast<QAbstractButton *>(wd))
            return b->text().remove(QLatin1Char('&'));
        return QString();
    };
    for (const char *n : {"drvSelect", "dirSelect", "fileSelect", "SSTab1", "cmdPrint", "Image1", "Image4", "Image20"})
        names << nameOf(w.findChild<QWidget *>(QString::fromLatin1(n)));
    for (QAction *a : w.Toolbar1()->actions())
        names << nameOf(w.Toolbar1()->widgetForAction(a));
    for (int i = 1; i <= 8; ++i)
        names << nameOf(w.Check(i));
    for (const QString &n : names)
        QVERIFY(!n.isEmpty());
    // Each one can be told apart by a screen reader.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

void MainWindowTest::print_command_refuses_while_nothing_is_ticked_data()
{
    QTest::addColumn<bool>("fromToolbar");
    QTest::newRow("toolbar button 1") << true;
    QTest::newRow("File > Print") << false;
}

void MainWindowTest::print_command_refuses_while_nothing_is_ticked()
{
    QFETCH(bool, fromToolbar);
    RecordingMsgBox boxes;
    int printed = 0;
    MainWindowHooks hooks;
    hooks.printCovers = [&](frmcovercreator &) { ++printed; };
    frmcovercreator w(hooks);
    if (fromToolbar)
        w.Toolbar1()->actions().at(0)->trigger();
    else
        w.menuItem(QStringLiteral("Print"))->trigger();
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Please select a cover option to print!"));
    QCOMPARE(boxes.shown[0].title, QStringLiteral("No Cover Option Selected!"));
    QCOMPARE(boxes.shown[0].flags, int(MsgBox::Critical | MsgBox::OKOnly));
    QCOMPARE(printed, 0);
}

void MainWindowTest::print_command_presses_the_print_button_when_enabled()
{
    RecordingMsgBox boxes;
    int printed = 0;
    MainWindowHooks hooks;
    hooks.printCovers = [&](frmcovercreator &) { ++printed; };
    frmcovercreator w(hooks);
    w.cmdPrint()->setEnabled(true);
    w.Toolbar1_ButtonClick(1);
    w.menuItem(QStringLiteral("Print"))->trigger();
    QCOMPARE(printed, 2);
    QVERIFY(boxes.shown.isEmpty());
}

void MainWindowTest::toolbar_index_outside_the_table_does_nothing()
{
    RecordingMsgBox boxes;
    QStringList called;
    MainWindowHooks hooks;
    hooks.showAbout = [&](frmcovercreator &) { called << "about"; };
    hooks.printCovers = [&](frmcovercreator &) { called << "print"; };
    frmcovercreator w(hooks);
    w.Toolbar1_ButtonClick(0);
    w.Toolbar1_ButtonClick(7);
    QVERIFY(called.isEmpty());
    QVERIFY(boxes.shown.isEmpty());
}

void MainWindowTest::modal_windows_get_the_hourglass_and_give_it_back_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<bool>("about");
    QTest::newRow("toolbar About") << 2 << "" << true;
    QTest::newRow("toolbar System Information") << 3 << "" << false;
    QTest::newRow("Help > About") << 0 << "about" << true;
    QTest::newRow("Help > System Information") << 0 << "systeminformation" << false;
}

void MainWindowTest::modal_windows_get_the_hourglass_and_give_it_back()
{
    QFETCH(int, button);
    QFETCH(QString, menuItem);
    QFETCH(bool, about);
    int pointerSeen = -1;
    MainWindowHooks hooks;
    auto record = [&](frmcovercreator &) { pointerSeen = Screen::MousePointer(); };
    (about ? hooks.showAbout : hooks.showSystemInformation) = record;
    {
        frmcovercreator w(hooks);
        button ? w.Toolbar1_ButtonClick(button) : w.menuItem(menuItem)->trigger();
        QCOMPARE(pointerSeen, int(Screen::Hourglass));
        QCOMPARE(Screen::MousePointer(), int(Screen::Default));
    }
    // Without the window built in, the command leaves the pointer as it was.
    frmcovercreator bare;
    bare.Toolbar1_ButtonClick(about ? 2 : 3);
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
}

void MainWindowTest::border_drag_snaps_back_to_the_fixed_size()
{
    MainWindowHooks hooks;
    hooks.endApplication = [] {};
    frmcovercreator w(hooks);
    w.Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize fixed = w.fixedClientSize();
    QCOMPARE(w.size(), fixed);
    w.resize(fixed + QSize(120, 80));
    QTRY_COMPARE(w.size(), fixed);
    w.resize(fixed - QSize(200, 100));
    QTRY_COMPARE(w.size(), fixed);
    QCOMPARE(w.centralWidget()->size(), QSize(700, 476));
}

void MainWindowTest::start_up_runs_its_steps_in_order()
{
    QStringList steps;
    MainWindowHooks hooks;
    frmcovercreator *self = nullptr;
    hooks.createExporter = [&](frmcovercreator &w) { steps << (w.isVisible() ? "exporter (visible)" : "exporter"); };
    hooks.captureStartupPrinter = [&](frmcovercreator &w) {
        steps << (w.isVisible() ? "printer (visible)" : "printer");
        QCOMPARE(App::HelpFile(), App::Path() + QStringLiteral("/help/index.html"));
    };
    hooks.readSettings = [&](frmcovercreator &w) {
        steps << "settings";
        QCOMPARE(&w, self);
        QVERIFY(!w.InTray());
    };
    hooks.endApplication = [] {};
    App::setHelpFile(QString());
    frmcovercreator w(hooks);
    self = &w;
    w.Form_Load();
    QCOMPARE(steps, (QStringList{"exporter", "printer (visible)", "settings"}));
    QVERIFY(w.Timer1()->isActive());
    QVERIFY(w.Timer2()->isActive());
    QCOMPARE(w.Timer1()->interval(), 10000);
    QCOMPARE(w.Timer2()->interval(), 10000);
    // A second load does nothing.
    w.Form_Load();
    QCOMPARE(steps.size(), 3);
}

void MainWindowTest::shutdown_runs_its_steps_in_order_data()
{
    QTest::addColumn<bool>("byExitMenu");
    QTest::newRow("close box") << false;
    QTest::newRow("File > Exit") << true;
}

void MainWindowTest::shutdown_runs_its_steps_in_order()
{
    QFETCH(bool, byExitMenu);
    QStringList steps;
    MainWindowHooks hooks;
    hooks.restoreStartupPrinter = [&](frmcovercreator &) { steps << "printer"; };
    hooks.releaseExporter = [&](frmcovercreator &) { steps << "exporter"; };
    hooks.writeSettings = [&](frmcovercreator &) { steps << "settings"; };
    hooks.closeHelp = [&](frmcovercreator &) { steps << "help"; };
    hooks.endApplication = [&] { steps << "end"; };
    frmcovercreator w(hooks);
    w.Form_Load();
    if (byExitMenu)
        w.menuItem(QStringLiteral("exit"))->trigger();
    else
        w.close();
    QCOMPARE(steps, (QStringList{"printer", "exporter", "settings", "help", "end"}));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
