// Selections and papers to sheets, without a window or a printer.
#include "PaperSizes.h"
#include "PrintGroups.h"
#include "SheetPlan.h"

#include <QTest>

namespace {

using K = CoverKind;

// The generic PDF driver's border: 0.25 in left and right, 0.5 in top and bottom.
const QMarginsF Generic(18, 36, 18, 36);

PrinterCapabilities printerWith(std::initializer_list<int> papers, int defaultPaper = 0,
                                QMarginsF margins = Generic)
{
    PrinterCapabilities caps;
    caps.name = QStringLiteral("Office");
    for (int p : papers)
        caps.papers.append(PaperOffer{p, margins});
    caps.defaultPaper = defaultPaper;
    return caps;
}

PrinterCapabilities printer(const QString &name)
{
    using namespace PaperSizes;
    if (name == QLatin1String("unknown"))
        return {};
    if (name == QLatin1String("letter legal a4"))
        return printerWith({Letter, Legal, A4}, Letter);
    if (name == QLatin1String("a4 default"))
        return printerWith({Letter, Legal, A4}, A4);
    if (name == QLatin1String("a4 only"))
        return printerWith({A4}, A4);
    if (name == QLatin1String("letter only"))
        return printerWith({Letter}, Letter);
    if (name == QLatin1String("a5 only"))
        return printerWith({11}, 11);
    if (name == QLatin1String("b5 only"))
        return printerWith({13}, 13);
    if (name == QLatin1String("letter a3"))
        return printerWith({Letter, 8}, Letter);
    // Larger papers listed in no order of size: A3, Tabloid, B4.
    if (name == QLatin1String("letter and three larger"))
        return printerWith({Letter, 8, 3, 12}, Letter);
    // Borders of a printer that grips the sheet at one end: on a landscape
    // page the sheet's bottom becomes the left, its top the right.
    if (name == QLatin1String("letter, wide bottom border"))
        return printerWith({Letter}, Letter, QMarginsF(18, 18, 18, 90));
    if (name == QLatin1String("letter, wide top border"))
        return printerWith({Letter}, Letter, QMarginsF(18, 90, 18, 18));
    qFatal("no such printer");
}

QString describe(const SheetPlan &plan)
{
    QStringList sheets;
    for (const PlannedSheet &sheet : plan.sheets) {
        QStringList covers;
        for (const PlannedCover &c : sheet.covers)
            covers.append(QStringLiteral("%1 %2,%3 %4x%5")
                              .arg(QLatin1String(CoverCatalogue::info(c.kind).TabCaption))
                              .arg(c.rect.x()).arg(c.rect.y()).arg(c.rect.width()).arg(c.rect.height()));
        sheets.append(QStringLiteral("%1 %2: %3")
                          .arg(PaperSizes::name(sheet.paper), sheet.orientation == 2 ? QStringLiteral("landscape")
                                                                                      : QStringLiteral("portrait"),
                               covers.join(QStringLiteral("; "))));
    }
    return sheets.join(QStringLiteral(" | "));
}

QString problems(const SheetPlan &plan)
{
    QStringList out;
    for (K kind : plan.fitsNoPaper)
        out.append(QStringLiteral("%1 fits no paper").arg(QLatin1String(CoverCatalogue::info(kind).TabCaption)));
    for (const Overhang &o : plan.overhangs)
        out.append(QStringLiteral("%1 over %2 right %3 bottom %4")
                       .arg(QLatin1String(CoverCatalogue::info(o.kind).TabCaption), PaperSizes::name(o.paper))
                       .arg(std::round(o.right)).arg(std::round(o.bottom)));
    if (plan.paperNotOffered)
        out.append(QStringLiteral("%1 not offered").arg(PaperSizes::name(plan.paperNotOffered)));
    return out.join(QStringLiteral(", "));
}

} // namespace

class SheetPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void selections_map_to_sheets_data()
    {
        QTest::addColumn<QList<K>>("ticked");
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("sheets");
        QTest::addColumn<QString>("problems");
        const int automatic = int(PaperPolicy::Automatic), classic = int(PaperPolicy::LetterLegal),
                  a4 = int(PaperPolicy::A4);

        // The classic layout, on a printer that says nothing and on one that offers both papers.
        for (const QString p : {QStringLiteral("unknown"), QStringLiteral("letter legal a4")}) {
            const QByteArray tag = p.toUtf8();
            QTest::newRow(tag + ": dvd") << QList<K>{K::DVD} << automatic << p
                                         << "Legal landscape: DVD 0,0 15390x10260" << "";
            QTest::newRow(tag + ": mini") << QList<K>{K::Mini} << automatic << p
                                          << "Letter landscape: Mini 0,0 4680x4968" << "";
            QTest::newRow(tag + ": psp") << QList<K>{K::PSP} << automatic << p
                                         << "Letter landscape: PSP 0,0 11880x9540" << "";
            QTest::newRow(tag + ": ds") << QList<K>{K::DS} << automatic << p
                                        << "Legal landscape: DS 0,0 15652.8x6580.8" << "";
            QTest::newRow(tag + ": slim") << QList<K>{K::SLIM} << automatic << p
                                          << "Legal landscape: SLIM 0,0 15030x10260" << "";
            QTest::newRow(tag + ": inside alone at the top") << QList<K>{K::Inside} << automatic << p
                                                             << "Letter portrait: Inside 0,0 6840x6840" << "";
            QTest::newRow(tag + ": inside back") << QList<K>{K::Inside, K::Back} << automatic << p
                << "Letter portrait: Inside 0,0 6840x6840; Back 0,7563 8496x6696" << "";
            QTest::newRow(tag + ": all three") << QList<K>{K::Back, K::Front, K::Inside} << automatic << p
                << "Letter portrait: Front 0,0 6840x6840; Inside 0,7563 6840x6840 | Letter portrait: Back 0,0 8496x6696" << "";
            QTest::newRow(tag + ": a standalone wins") << QList<K>{K::Front, K::SLIM, K::PSP} << automatic << p
                                                       << "Letter landscape: PSP 0,0 11880x9540" << "";
        }
        QTest::newRow("nothing ticked") << QList<K>{} << automatic << "letter legal a4" << "" << "";

        // Without Letter or Legal: A4 holds every cover; DS reaches past its printable area.
        QTest::newRow("a4 only: front back") << QList<K>{K::Front, K::Back} << automatic << "a4 only"
            << "A4 portrait: Front 0,0 6840x6840; Back 0,7563 8496x6696" << "";
        QTest::newRow("a4 only: all three") << QList<K>{K::Front, K::Inside, K::Back} << automatic << "a4 only"
            << "A4 portrait: Front 0,0 6840x6840; Inside 0,7563 6840x6840 | A4 portrait: Back 0,0 8496x6696" << "";
        QTest::newRow("a4 only: dvd just fits") << QList<K>{K::DVD} << automatic << "a4 only"
                                                << "A4 landscape: DVD 0,0 15390x10260" << "";
        QTest::newRow("a4 only: ds past the border") << QList<K>{K::DS} << automatic << "a4 only"
            << "A4 landscape: DS 0,0 15652.8x6580.8" << "DS over A4 right 255 bottom 0";
        // From the printable area's corner a DVD wrap would hang off a Letter sheet.
        QTest::newRow("letter only: dvd fits no paper") << QList<K>{K::DVD} << automatic << "letter only"
                                                        << "" << "DVD fits no paper";
        QTest::newRow("letter only: psp") << QList<K>{K::PSP} << automatic << "letter only"
                                          << "Letter landscape: PSP 0,0 11880x9540" << "";
        QTest::newRow("letter and a3: dvd on the nearest larger paper") << QList<K>{K::DVD} << automatic << "letter a3"
            << "A3 landscape: DVD 0,0 15390x10260" << "";
        QTest::newRow("several larger papers: the nearest, not the largest") << QList<K>{K::DVD} << automatic
            << "letter and three larger" << "B4 landscape: DVD 0,0 15390x10260" << "";
        // 769.5 pt of DVD from a landscape left border of 90 pt is past Letter's 792 pt.
        QTest::newRow("landscape: the sheet's bottom border is the page's left") << QList<K>{K::DVD} << automatic
            << "letter, wide bottom border" << "" << "DVD fits no paper";
        // From a left border of 18 pt it stays on the sheet; the printable width
        // is 792 - 18 - 90 = 684 pt, so 85.5 pt (1710 twips) reach past it.
        QTest::newRow("landscape: the sheet's top border is the page's right") << QList<K>{K::DVD} << automatic
            << "letter, wide top border" << "Letter landscape: DVD 0,0 15390x10260" << "DVD over Letter right 1710 bottom 0";
        QTest::newRow("a4 job default decides") << QList<K>{K::Front} << automatic << "a4 default"
                                                << "A4 portrait: Front 0,0 6840x6840" << "";
        QTest::newRow("a4 job default, dvd") << QList<K>{K::DVD} << automatic << "a4 default"
                                             << "A4 landscape: DVD 0,0 15390x10260" << "";

        // What fits no paper is left out; inserts that do not fit below each other take a sheet each.
        QTest::newRow("a5: back fits no paper") << QList<K>{K::Front, K::Back} << automatic << "a5 only"
            << "A5 portrait: Front 0,0 6840x6840" << "Back fits no paper";
        QTest::newRow("a5: dvd fits no paper") << QList<K>{K::DVD} << automatic << "a5 only" << "" << "DVD fits no paper";
        QTest::newRow("b5: the second insert starts a sheet") << QList<K>{K::Front, K::Inside} << automatic << "b5 only"
            << "B5 portrait: Front 0,0 6840x6840 | B5 portrait: Inside 0,0 6840x6840" << "";

        // Fixed choices.
        QTest::newRow("letter and legal on an a4 printer") << QList<K>{K::SLIM} << classic << "a4 only"
            << "Legal landscape: SLIM 0,0 15030x10260" << "Legal not offered";
        QTest::newRow("letter and legal where offered") << QList<K>{K::Front} << classic << "a4 default"
                                                        << "Letter portrait: Front 0,0 6840x6840" << "";
        QTest::newRow("a4 fixed, ds") << QList<K>{K::DS} << a4 << "letter legal a4"
            << "A4 landscape: DS 0,0 15652.8x6580.8" << "DS over A4 right 255 bottom 0";
        QTest::newRow("a4 fixed, printer unknown") << QList<K>{K::PSP} << a4 << "unknown"
                                                   << "A4 landscape: PSP 0,0 11880x9540" << "";
        QTest::newRow("a4 fixed on a letter printer") << QList<K>{K::Mini} << a4 << "letter only"
                                                      << "A4 landscape: Mini 0,0 4680x4968" << "A4 not offered";
    }

    void selections_map_to_sheets()
    {
        QFETCH(QList<K>, ticked);
        QFETCH(int, policy);
        QFETCH(QString, printer);
        QFETCH(QString, sheets);
        QFETCH(QString, problems);
        const SheetPlan plan = SheetPlanner::plan(ticked, PaperPolicy(policy), ::printer(printer));
        QCOMPARE(describe(plan), sheets);
        QCOMPARE(::problems(plan), problems);
    }

    void the_classic_steps_are_kept()
    {
        const PrinterCapabilities none;
        QVERIFY(SheetPlanner::plan({K::DS}, PaperPolicy::Automatic, none).orientationFirst);
        QVERIFY(!SheetPlanner::plan({K::DVD}, PaperPolicy::Automatic, none).orientationFirst);
        for (K kind : {K::DVD, K::DS, K::SLIM})
            QVERIFY(SheetPlanner::plan({kind}, PaperPolicy::A4, none).letterAfterwards);
        for (K kind : {K::Mini, K::PSP, K::Front})
            QVERIFY(!SheetPlanner::plan({kind}, PaperPolicy::Automatic, none).letterAfterwards);
    }

    void print_groups_data()
    {
        QTest::addColumn<QList<K>>("ticked");
        QTest::addColumn<bool>("together");
        QTest::newRow("nothing") << QList<K>{} << true;
        QTest::newRow("the three inserts") << QList<K>{K::Front, K::Inside, K::Back} << true;
        QTest::newRow("one alone") << QList<K>{K::DS} << true;
        QTest::newRow("two alone") << QList<K>{K::DS, K::PSP} << false;
        QTest::newRow("an insert and one alone") << QList<K>{K::Back, K::Mini} << false;
    }

    void print_groups()
    {
        QFETCH(QList<K>, ticked);
        QFETCH(bool, together);
        QCOMPARE(PrintGroups::mayPrintTogether(ticked), together);
    }
    void the_printable_area_is_the_sheet_the_printer_lays_out_less_its_border_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSizeF>("driverSheet"); // points, upright; empty: the paper itself
        QTest::addColumn<QSizeF>("points");      // what the printable area measures
        const int A4 = PaperSizes::A4;
        // A border of 10 pt left, 20 top, 20 right, 50 bottom on the upright sheet.
        QTest::newRow("a4, exact") << A4 << 1 << QSizeF() << QSizeF(595.2756 - 30, 841.8898 - 70);
        QTest::newRow("a4 landscape, exact") << A4 << 2 << QSizeF() << QSizeF(841.8898 - 70, 595.2756 - 30);
        QTest::newRow("a4 landscape, the driver's 595 x 842") << A4 << 2 << QSizeF(595, 842) << QSizeF(842 - 70, 595 - 30);
        QTest::newRow("letter") << PaperSizes::Letter << 1 << QSizeF() << QSizeF(612 - 30, 792 - 70);
    }

    void the_printable_area_is_the_sheet_the_printer_lays_out_less_its_border()
    {
        QFETCH(int, paper);
        QFETCH(int, orientation);
        QFETCH(QSizeF, driverSheet);
        QFETCH(QSizeF, points);
        PrinterCapabilities caps = printerWith({paper}, paper, QMarginsF(10, 20, 20, 50));
        caps.papers.first().sheet = driverSheet;
        const QSizeF area = SheetPlanner::printableSize(paper, orientation, caps);
        QVERIFY2(qAbs(area.width() - points.width() * 20) < 0.01 && qAbs(area.height() - points.height() * 20) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2 twips").arg(area.width()).arg(area.height())));
    }
};

QTEST_MAIN(SheetPlanTest)
#include "SheetPlanTest.moc"
