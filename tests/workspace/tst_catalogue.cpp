#include "CoverCatalogue.h"

#include <QtTest>

class CatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    void tab_caption_finds_its_kind_exactly_data();
    void tab_caption_finds_its_kind_exactly();
    void rows_follow_tab_order_with_their_groups();
};

void CatalogueTest::tab_caption_finds_its_kind_exactly_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("kind"); // -1: none
    QTest::newRow("Front") << "Front" << 0;
    QTest::newRow("Back") << "Back" << 2;
    QTest::newRow("Mini by its tab") << "Mini" << 4;
    QTest::newRow("SLIM") << "SLIM" << 7;
    QTest::newRow("Mini CD is the box, not the tab") << "Mini CD" << -1;
    QTest::newRow("Scan is not printable") << "Scan" << -1;
    QTest::newRow("case matters") << "front" << -1;
    QTest::newRow("whole caption only") << "Front " << -1;
    QTest::newRow("empty") << "" << -1;
}

void CatalogueTest::tab_caption_finds_its_kind_exactly()
{
    QFETCH(QString, caption);
    QFETCH(int, kind);
    const auto found = KindForTabCaption(caption);
    QCOMPARE(found ? int(*found) : -1, kind);
}

void CatalogueTest::rows_follow_tab_order_with_their_groups()
{
    const auto &rows = CoverCatalogue::rows();
    for (int i = 0; i < CoverCatalogue::TabCount; ++i)
        QCOMPARE(rows[size_t(i)].TabNumber, i);
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const CoverKindInfo &row = CoverCatalogue::info(kind);
        QCOMPARE(row.SettingsKey(), QString::fromLatin1(row.TabCaption));
        QCOMPARE(row.Group, CoverCatalogue::index(kind) < 3 ? PrintGroup::CdCase : PrintGroup::Standalone);
        QCOMPARE(QString::fromLatin1(row.SlotControl), QStringLiteral("Image%1").arg(CoverCatalogue::index(kind) + 1));
    }
    QCOMPARE(CoverCatalogue::scan().SettingsKey(), QString());
    QCOMPARE(QString::fromLatin1(CoverCatalogue::scan().SlotControl), QStringLiteral("Image20"));
}

QTEST_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
