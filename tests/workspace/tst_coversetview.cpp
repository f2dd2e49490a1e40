#include "App.h"
#include "CheckBox.h"
#include "FitModeSettings.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "PictureCodec.h"
#include "SSTab.h"
#include "frmcovercreator.h"

#include <QBuffer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

CoverSetPicture png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    CoverSetPicture p;
    QBuffer buffer(&p.bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    p.format = "png";
    p.originalName = QStringLiteral("/covers/%1x%2.png").arg(width).arg(height);
    return p;
}

} // namespace

// The window as a view of its cover set: what the set holds is what the
// slots, boxes and tabs show, and what the user does on them is the set's.
class CoverSetViewTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void a_whole_set_loaded_shows_in_every_slot_box_and_tab();
    void ticks_follow_the_print_rules_either_way();
    void the_open_tab_is_the_active_kind();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void CoverSetViewTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    App::setPath(m_dir->path()); // kovra2.ini goes here
}

void CoverSetViewTest::cleanup()
{
    App::setPath(QString());
    m_dir.reset();
}

void CoverSetViewTest::a_whole_set_loaded_shows_in_every_slot_box_and_tab()
{
    frmcovercreator w;
    CoverSetContents c;
    CoverSetEntry back;
    back.picture = png(40, 30);
    back.fit = QStringLiteral("fill");
    c.covers.insert(QStringLiteral("Back"), back);
    CoverSetEntry dvd;
    dvd.picture = png(27, 19);
    c.covers.insert(QStringLiteral("DVD"), dvd);
    c.ticked = {QStringLiteral("DVD")};
    c.active = QStringLiteral("PSP");
    QVERIFY(w.coverSet().loadContents(c));

    QCOMPARE(w.slotFor(CoverKind::Back)->picture().size(), QSize(40, 30));
    QCOMPARE(w.slotFor(CoverKind::Back)->fitMode(), FitMode::Fill);
    QCOMPARE(FitModeSettings().mode(CoverKind::Back), FitMode::Stretch); // the set's own, not the next run's
    QCOMPARE(w.slotFor(CoverKind::DVD)->picture().encoded(), dvd.picture.bytes);
    QVERIFY(w.slotFor(CoverKind::Front)->picture().isNull());
    QCOMPARE(w.SSTab1()->Tab(), CoverCatalogue::index(CoverKind::PSP));
    // The tick went in through the box, so its rule ran: DVD prints alone.
    QCOMPARE(w.checkFor(CoverKind::DVD)->Value(), 1);
    QVERIFY(w.cmdPrint()->isEnabled());
    for (CoverKind kind : CoverCatalogue::kinds())
        if (kind != CoverKind::DVD)
            QVERIFY(!w.checkFor(kind)->isEnabled());
}

void CoverSetViewTest::ticks_follow_the_print_rules_either_way()
{
    frmcovercreator w;
    CoverSet &set = w.coverSet();
    // Clicked: the box's rule runs and the set holds what the boxes end with.
    QTest::mouseClick(w.checkFor(CoverKind::Front), Qt::LeftButton);
    QTest::mouseClick(w.checkFor(CoverKind::Back), Qt::LeftButton);
    QCOMPARE(set.ticked(), (QList<CoverKind>{CoverKind::Front, CoverKind::Back}));
    QVERIFY(!w.checkFor(CoverKind::DS)->isEnabled());

    // Set in the set: the same rules run, nested as for a write in code
    // (here they leave nothing ticked), and the set holds what they leave.
    set.setTicked(CoverKind::SLIM, true);
    for (CoverKind kind : CoverCatalogue::kinds())
        QCOMPARE(w.checkFor(kind)->Value() == 1, set.isTicked(kind));
    QVERIFY(set.ticked().isEmpty());

    set.setTicked(CoverKind::Front, false);
    set.setTicked(CoverKind::Mini, true);
    QCOMPARE(set.ticked(), QList<CoverKind>{CoverKind::Mini});
    QVERIFY(!w.checkFor(CoverKind::Front)->isEnabled());
    set.setTicked(CoverKind::Mini, false);
    QVERIFY(set.ticked().isEmpty());
    QVERIFY(!w.cmdPrint()->isEnabled());
}

void CoverSetViewTest::the_open_tab_is_the_active_kind()
{
    frmcovercreator w;
    CoverSet &set = w.coverSet();
    QCOMPARE(set.activeKind(), std::optional<CoverKind>(CoverKind::Front));
    QTabBar *bar = w.SSTab1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(CoverCatalogue::index(CoverKind::SLIM)).center());
    QCOMPARE(set.activeKind(), std::optional<CoverKind>(CoverKind::SLIM));
    w.SSTab1()->setTab(CoverCatalogue::ScanTab);
    QCOMPARE(set.activeKind(), std::nullopt);
    set.setActiveKind(CoverKind::Mini);
    QCOMPARE(w.SSTab1()->Tab(), CoverCatalogue::index(CoverKind::Mini));
    QVERIFY(!set.isModified()); // looking at another cover changes nothing to keep
}

QTEST_MAIN(CoverSetViewTest)
#include "tst_coversetview.moc"
