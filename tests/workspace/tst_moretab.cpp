#include "App.h"
#include "CheckBox.h"
#include "CoverSet.h"
#include "DirListBox.h"
#include "FileListBox.h"
#include "ImageControl.h"
#include "MoreTab.h"
#include "Picture.h"
#include "SSTab.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

// The "More" tab as the user meets it: a case chosen by name, its own
// picture, its own tick that prints it alone; and every slot saying how
// sharp its picture will print.
class MoreTabTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void the_case_chooser_lists_the_kinds_beyond_the_eight();
    void each_case_keeps_its_own_picture_and_the_set_keeps_them_all();
    void its_tick_prints_alone_as_dvd_does();
    void a_file_clicked_on_the_tab_goes_to_the_chosen_case();
    void the_open_tab_survives_a_set_of_the_eight();
    void a_slot_tells_how_sharp_its_picture_prints_data();
    void a_slot_tells_how_sharp_its_picture_prints();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

Picture solid(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    return Picture::fromImage(image);
}

QStringList chooserKeys(QComboBox *box)
{
    QStringList keys;
    for (int i = 0; i < box->count(); ++i)
        keys.append(box->itemData(i).toString());
    return keys;
}

} // namespace

void MoreTabTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    App::setPath(m_dir->path()); // kovra2.ini goes here
}

void MoreTabTest::cleanup()
{
    App::setPath(QString());
    m_dir.reset();
}

void MoreTabTest::the_case_chooser_lists_the_kinds_beyond_the_eight()
{
    frmcovercreator w;
    SSTab *tabs = w.SSTab1();
    QCOMPARE(tabs->caption(CoverCatalogue::MoreTab), QStringLiteral("More"));
    MoreTab *more = w.moreTab();
    QComboBox *chooser = more->cboCase();
    QCOMPARE(chooser->accessibleName(), QStringLiteral("Case"));
    const QStringList keys = chooserKeys(chooser);
    QVERIFY2(keys.contains(QStringLiteral("SlimCD")) && keys.contains(QStringLiteral("DiscLabel")), qPrintable(keys.join(',')));
    QVERIFY(!keys.contains(QStringLiteral("DVD")));

    chooser->setCurrentIndex(chooser->findData(QStringLiteral("DiscLabel")));
    QCOMPARE(w.coverSet().moreKind(), QStringLiteral("DiscLabel"));
    QCOMPARE(more->chkMore()->text(), QStringLiteral("Print Disc label"));
    QCOMPARE(more->chkMore()->accessibleName(), QStringLiteral("Print Disc label"));
    chooser->setCurrentIndex(chooser->findData(QStringLiteral("SlimCD")));
    QCOMPARE(more->chkMore()->text(), QStringLiteral("Print Slim CD case"));
}

void MoreTabTest::each_case_keeps_its_own_picture_and_the_set_keeps_them_all()
{
    frmcovercreator w;
    CoverSet &set = w.coverSet();
    MoreTab *more = w.moreTab();
    QComboBox *chooser = more->cboCase();
    w.SSTab1()->setTab(CoverCatalogue::MoreTab);
    QVERIFY(set.isMoreActive());
    QVERIFY(!set.activeKind());

    chooser->setCurrentIndex(chooser->findData(QStringLiteral("SlimCD")));
    set.putMorePicture(QStringLiteral("SlimCD"), solid(60, 60), QStringLiteral("slim.png"));
    chooser->setCurrentIndex(chooser->findData(QStringLiteral("DiscLabel")));
    QVERIFY(more->slot()->picture().isNull());
    set.putMorePicture(QStringLiteral("DiscLabel"), solid(80, 80), QStringLiteral("disc.png"));
    chooser->setCurrentIndex(chooser->findData(QStringLiteral("SlimCD")));
    QCOMPARE(more->slot()->picture().size(), QSize(60, 60));
    // One undo step per picture, as on the eight tabs.
    set.undoStack()->undo();
    chooser->setCurrentIndex(chooser->findData(QStringLiteral("DiscLabel")));
    QVERIFY(more->slot()->picture().isNull());
    set.undoStack()->redo();
    QCOMPARE(more->slot()->picture().size(), QSize(80, 80));

    more->chkMore()->setValue(1);
    const CoverSetContents saved = set.contents();
    QVERIFY(saved.covers.contains(QStringLiteral("SlimCD")));
    QVERIFY(saved.covers.contains(QStringLiteral("DiscLabel")));
    QCOMPARE(saved.ticked, QStringList{QStringLiteral("DiscLabel")});
    QCOMPARE(saved.active, QStringLiteral("DiscLabel"));

    // Read back into a fresh window: the kinds, the tick and the open tab.
    frmcovercreator other;
    QVERIFY(other.coverSet().loadContents(saved));
    QCOMPARE(other.coverSet().moreKind(), QStringLiteral("DiscLabel"));
    QCOMPARE(other.moreTab()->slot()->picture().size(), QSize(80, 80));
    QCOMPARE(other.coverSet().morePicture(QStringLiteral("SlimCD")).size(), QSize(60, 60));
    QCOMPARE(other.moreTab()->chkMore()->Value(), 1);
    QCOMPARE(other.SSTab1()->Tab(), CoverCatalogue::MoreTab);
    const CoverSelection selection = other.coverSet().selection();
    QCOMPARE(selection.more, QStringLiteral("DiscLabel"));
    QVERIFY(selection.ticked.isEmpty());
}

void MoreTabTest::its_tick_prints_alone_as_dvd_does()
{
    frmcovercreator w;
    CheckBox *tick = w.moreTab()->chkMore();
    QVERIFY(tick->isEnabled());
    QTest::mouseClick(w.checkFor(CoverKind::Front), Qt::LeftButton);
    QVERIFY(!tick->isEnabled());
    QTest::mouseClick(w.checkFor(CoverKind::Front), Qt::LeftButton);
    QVERIFY(tick->isEnabled());
    QVERIFY(!w.cmdPrint()->isEnabled());

    w.SSTab1()->setTab(CoverCatalogue::MoreTab);
    QTest::mouseClick(tick, Qt::LeftButton);
    QVERIFY(w.coverSet().isMoreTicked());
    QVERIFY(w.cmdPrint()->isEnabled());
    for (CoverKind kind : CoverCatalogue::kinds()) {
        QCOMPARE(w.checkFor(kind)->Value(), 0);
        QVERIFY(!w.checkFor(kind)->isEnabled());
    }
    QTest::mouseClick(tick, Qt::LeftButton);
    QVERIFY(!w.coverSet().isMoreTicked());
    QVERIFY(!w.cmdPrint()->isEnabled());
    for (CoverKind kind : CoverCatalogue::kinds())
        QVERIFY(w.checkFor(kind)->isEnabled());
}

void MoreTabTest::a_file_clicked_on_the_tab_goes_to_the_chosen_case()
{
    QImage image(333, 222, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QVERIFY(image.save(m_dir->filePath(QStringLiteral("label.png"))));
    frmcovercreator w;
    w.resize(w.fixedClientSize());
    w.show();
    QVERIFY(w.dirSelect()->setPath(m_dir->path()));
    w.fileSelect()->setPath(m_dir->path());
    w.SSTab1()->setTab(CoverCatalogue::MoreTab);
    QComboBox *chooser = w.moreTab()->cboCase();
    chooser->setCurrentIndex(chooser->findData(QStringLiteral("DiscLabel")));

    FileListBox *list = w.fileSelect();
    int row = -1;
    for (int i = 0; i < list->ListCount(); ++i)
        if (list->List(i) == QLatin1String("label.png"))
            row = i;
    QVERIFY(row >= 0);
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());

    QCOMPARE(w.coverSet().morePicture(QStringLiteral("DiscLabel")).size(), QSize(333, 222));
    QVERIFY(w.coverSet().morePicture(QStringLiteral("SlimCD")).isNull());
    QCOMPARE(w.moreTab()->slot()->picture().size(), QSize(333, 222));
    for (CoverKind kind : CoverCatalogue::kinds())
        QVERIFY(w.slotFor(kind)->picture().isNull());
    // Its tooltip tells how sharp it prints on a 120 mm disc.
    QCOMPARE(w.moreTab()->slot()->accessibleDescription(), QStringLiteral("prints at 47 dpi: it will look soft"));

    // Its placement is the case's own, from the slot's menu, and so is its sharpness.
    auto *fit = w.moreTab()->slot()->findChild<QAction *>(QStringLiteral("ImageMoreFitFit"));
    QVERIFY(fit);
    fit->trigger();
    QCOMPARE(w.coverSet().moreFitMode(QStringLiteral("DiscLabel")), FitMode::Fit);
    QCOMPARE(w.coverSet().moreFitMode(QStringLiteral("SlimCD")), FitMode::Stretch);
    QCOMPARE(w.moreTab()->slot()->fitMode(), FitMode::Fit);
    QCOMPARE(w.moreTab()->slot()->accessibleDescription(), QStringLiteral("prints at 70 dpi: it will look soft"));
    QCOMPARE(w.coverSet().contents().covers.value(QStringLiteral("DiscLabel")).fit, QStringLiteral("fit"));
}

void MoreTabTest::the_open_tab_survives_a_set_of_the_eight()
{
    frmcovercreator w;
    // The tab has no kind of the eight: opening it must not fall back to Scan.
    w.SSTab1()->setTab(CoverCatalogue::MoreTab);
    QCOMPARE(w.SSTab1()->Tab(), CoverCatalogue::MoreTab);
    QVERIFY(w.coverSet().isMoreActive());
    w.SSTab1()->setTab(CoverCatalogue::ScanTab);
    QVERIFY(!w.coverSet().isMoreActive());
    QCOMPARE(w.SSTab1()->Tab(), CoverCatalogue::ScanTab);

    // A set that names Front, opened while the tab is open, opens Front.
    w.SSTab1()->setTab(CoverCatalogue::MoreTab);
    CoverSetContents c;
    c.active = QStringLiteral("Front");
    QVERIFY(w.coverSet().loadContents(c));
    QCOMPARE(w.SSTab1()->Tab(), 0);
    QVERIFY(!w.coverSet().isMoreActive());

    // A set of the eight alone saves exactly as before the tab existed.
    frmcovercreator plain;
    QVERIFY(!plain.coverSet().contents().extra.contains(QLatin1String(MoreCaseKey)));
}

void MoreTabTest::a_slot_tells_how_sharp_its_picture_prints_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("words");
    // Front is 4.75 in across.
    QTest::newRow("500 px: soft") << 500 << QStringLiteral("prints at 105 dpi: it will look soft");
    QTest::newRow("1200 px: fair") << 1200 << QStringLiteral("prints at 253 dpi");
    QTest::newRow("4000 px: good") << 4000 << QStringLiteral("prints at 842 dpi");
}

void MoreTabTest::a_slot_tells_how_sharp_its_picture_prints()
{
    QFETCH(int, pixels);
    QFETCH(QString, words);
    frmcovercreator w;
    ImageControl *slot = w.slotFor(CoverKind::Front);
    QCOMPARE(slot->toolTip(), QStringLiteral("Cover image."));
    w.coverSet().putPicture(CoverKind::Front, solid(pixels, pixels));
    QCOMPARE(slot->toolTip(), QStringLiteral("Cover image, %1.").arg(words));
    QCOMPARE(slot->accessibleDescription(), words);
    // Fitted into a cover it does not match, the sparser side decides.
    w.coverSet().putPicture(CoverKind::Front, solid(pixels, pixels / 2));
    w.coverSet().changeFitMode(CoverKind::Front, FitMode::Fit);
    QCOMPARE(slot->accessibleDescription(), words);
    w.coverSet().changeFitMode(CoverKind::Front, FitMode::Stretch);
    QVERIFY(slot->accessibleDescription() != words);
}

QTEST_MAIN(MoreTabTest)
#include "tst_moretab.moc"
