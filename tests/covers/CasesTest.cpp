// The case data: the program's own, the user's files (good and bad), the
// plans made from it, bleed and the resolution words.
#include "Cases.h"
#include "CutMarks.h"
#include "PaperSizes.h"
#include "Resolution.h"
#include "SheetPlan.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr double TwipsPerMm = 1440.0 / 25.4;
constexpr double HundredthMm = TwipsPerMm / 100;

double mm(double twips) { return twips / TwipsPerMm; }

// No border: what the sheet's corner is, the printable corner is.
PrinterCapabilities printerWith(int paper, QMarginsF marginsPoints = {})
{
    PrinterCapabilities caps;
    caps.name = QStringLiteral("Office");
    caps.papers.append(PaperOffer{paper, marginsPoints});
    caps.defaultPaper = paper;
    return caps;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray GoodKind = R"({"kinds": [{"key": "Tape", "name": "Tape", "width": "101.6 mm", "height": "63.5 mm",
  "panels": [{"name": "flap", "width": "15 mm"}, {"name": "spine", "width": "12.7 mm"}, {"name": "front"}]}]})";

// A two-place sheet, made up for the test: a booklet at (20, 10) mm and a
// tray card below it, on A4.
const QByteArray TestStock = R"({"stock": [{"key": "TwoUp", "brand": "Testbrand", "part": "T-2", "paper": "A4",
  "places": [{"kind": "Front", "x": 20, "y": 10}, {"kind": "Back", "x": 20, "y": 150}]}]})";

} // namespace

class CasesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void programs_own_data_loads_whole_and_names_what_it_left_out()
    {
        const Cases &cases = Cases::shipped();
        for (const CaseProblem &p : cases.problems())
            qWarning() << p.text();
        QVERIFY(cases.problems().isEmpty());
        const CaseKind *disc = cases.kind(QStringLiteral("DiscLabel"));
        QVERIFY(disc);
        QCOMPARE(disc->shape, CaseShape::Disc);
        QVERIFY(disc->sources.size() >= 2);
        QVERIFY(std::any_of(cases.leftOut().begin(), cases.leftOut().end(),
                            [](const CaseLeftOut &l) { return l.name.contains(QLatin1String("Switch")); }));
        // A stock the data cannot place is said, not guessed.
        QVERIFY(std::any_of(cases.stockWithoutNumbers().begin(), cases.stockWithoutNumbers().end(),
                            [](const CaseLeftOut &l) { return l.name.contains(QLatin1String("J8435B")); }));
        QCOMPARE(cases.moreKinds().size(), cases.kinds().size() - 8);
    }

    void the_help_page_of_cases_is_made_from_the_data()
    {
        // Made at build time from the program's data: every kind with its
        // size, and what was left out, so a reader is never sent to cut a
        // size the program does not print.
        QFile page(qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/help/cases.html"));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QString html = QString::fromUtf8(page.readAll());
        for (const CaseKind &kind : Cases::shipped().kinds()) {
            const QString size = kind.shape == CaseShape::Disc
                                     ? QStringLiteral("%1 across").arg(mm(kind.size.width()), 0, 'f', 2)
                                     : QStringLiteral("%1 x %2").arg(mm(kind.size.width()), 0, 'f', 2)
                                           .arg(mm(kind.size.height()), 0, 'f', 2);
            // The page drops trailing zeros: 120.65, 120.
            QString trimmed = size;
            static const QRegularExpression zeros(QStringLiteral("\\.?0+(?= |$)"));
            trimmed.replace(zeros, QString());
            QVERIFY2(html.contains(QStringLiteral("<td>%1</td>").arg(trimmed)), qPrintable(kind.key + QLatin1Char(' ') + trimmed));
        }
        for (const CaseLeftOut &left : Cases::shipped().leftOut())
            QVERIFY2(html.contains(left.name.toHtmlEscaped()), qPrintable(left.name));
    }

    void panels_give_the_folds()
    {
        Cases cases = Cases::shipped();
        cases.add(GoodKind, QStringLiteral("tape.json"));
        QVERIFY2(cases.problems().isEmpty(), qPrintable(cases.problems().value(0).text()));
        const QList<double> folds = cases.kind(QStringLiteral("Tape"))->folds();
        QCOMPARE(folds.size(), 2);
        QVERIFY(std::abs(mm(folds[0]) - 15) < 0.001);
        QVERIFY(std::abs(mm(folds[1]) - 27.7) < 0.001);
    }

    void bad_user_files_are_named_and_skipped_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("syntax error on line 3") << QByteArray("{\n \"kinds\": [\n  {\"key\": \"A\",, }\n]}") << 3
                                                << QString();
        // A refused entry is pointed to by the line of its key.
        QTest::newRow("negative width")
            << QByteArray("{\"kinds\": [\n  {\"key\": \"Z\", \"width\": 10, \"height\": 10},\n"
                          "  {\"key\": \"A\", \"width\": -5, \"height\": \"10 mm\"}\n]}") << 3
            << QStringLiteral("\"width\" must be more than 0");
        QTest::newRow("huge height")
            << QByteArray(R"({"kinds": [{"key": "A", "width": "10 mm", "height": "5000 mm"}]})") << 1
            << QStringLiteral("more than a sheet could hold");
        QTest::newRow("length without unit")
            << QByteArray(R"({"kinds": [{"key": "A", "width": "10 cubits", "height": "10 mm"}]})") << 1
            << QStringLiteral("must be a length");
        QTest::newRow("panels wider than the cover")
            << QByteArray(R"({"kinds": [{"key": "A", "width": 100, "height": 50, "panels": [{"width": 60}, {"width": 60}]}]})")
            << 1 << QStringLiteral("panels are wider");
        QTest::newRow("unknown field")
            << QByteArray(R"({"kinds": [{"key": "A", "width": 10, "height": 10, "colour": "red"}]})") << 1
            << QStringLiteral("unknown field \"colour\"");
        QTest::newRow("one of the eight again")
            << QByteArray(R"({"kinds": [{"key": "Front", "width": 10, "height": 10}]})") << 1
            << QStringLiteral("is there already");
        QTest::newRow("overlapping places")
            << QByteArray(R"({"stock": [{"key": "S", "brand": "B", "part": "P", "paper": "A4",
                 "places": [{"kind": "Front", "x": 10, "y": 10}, {"kind": "Front", "x": 60, "y": 60}]}]})")
            << 1 << QStringLiteral("place 2 overlaps place 1");
        QTest::newRow("place off the sheet")
            << QByteArray(R"({"stock": [{"key": "S", "brand": "B", "part": "P", "paper": "A4",
                 "places": [{"kind": "Back", "x": 100, "y": 10}]}]})")
            << 1 << QStringLiteral("reaches past the sheet");
        QTest::newRow("place for no known kind")
            << QByteArray(R"({"stock": [{"key": "S", "brand": "B", "part": "P", "paper": "A4",
                 "places": [{"kind": "Nothing", "x": 0, "y": 0}]}]})")
            << 1 << QStringLiteral("no kind \"Nothing\"");
        QTest::newRow("not an object") << QByteArray("[1, 2]") << 0 << QStringLiteral("must be one object");
    }

    void bad_user_files_are_named_and_skipped()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, line);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("a-good.json")), GoodKind);
        write(dir.filePath(QStringLiteral("b-bad.json")), json);
        write(dir.filePath(QStringLiteral("c-stock.json")), TestStock);

        const Cases cases = Cases::read(dir.path());
        QCOMPARE(cases.problems().size(), 1);
        const CaseProblem &problem = cases.problems().first();
        QVERIFY2(problem.file.endsWith(QLatin1String("b-bad.json")), qPrintable(problem.text()));
        QCOMPARE(problem.line, line);
        QVERIFY2(problem.reason.contains(reason), qPrintable(problem.text()));
        QVERIFY(problem.text().contains(QLatin1String("b-bad.json")));
        // The others still load, and the program's own kinds are untouched.
        QVERIFY(cases.kind(QStringLiteral("Tape")));
        QVERIFY(cases.stock(QStringLiteral("TwoUp")));
        QCOMPARE(cases.kinds().size(), Cases::shipped().kinds().size() + 1);
        QCOMPARE(cases.kind(CoverKind::Front).size, QSizeF(6840, 6840));
    }

    void a_kind_of_the_data_prints_alone_at_its_size()
    {
        const CaseKind &disc = *Cases::shipped().kind(QStringLiteral("DiscLabel"));
        const SheetPlan plan = SheetPlanner::planKind(disc, PaperPolicy::A4, printerWith(PaperSizes::A4));
        QCOMPARE(plan.sheets.size(), 1);
        QCOMPARE(plan.sheets[0].paper, PaperSizes::A4);
        QCOMPARE(plan.sheets[0].covers.size(), 1);
        const PlannedCover &cover = plan.sheets[0].covers[0];
        QCOMPARE(cover.kindKey(), QStringLiteral("DiscLabel"));
        QVERIFY(std::abs(mm(cover.rect.width()) - 120) < 0.01);
        QVERIFY(std::abs(mm(cover.rect.height()) - 120) < 0.01);
        QCOMPARE(cover.rect.topLeft(), QPointF(0, 0));
        QVERIFY(std::abs(mm(cover.caseKind().hole) - 15) < 0.01);
    }

    void a_kind_too_big_for_every_paper_is_left_out_by_key()
    {
        Cases cases = Cases::shipped();
        cases.add(R"({"kinds": [{"key": "Poster", "width": 400, "height": 300}]})", QStringLiteral("poster.json"));
        const SheetPlan plan = SheetPlanner::planKind(*cases.kind(QStringLiteral("Poster")), PaperPolicy::Automatic,
                                                      printerWith(PaperSizes::A4));
        QVERIFY(plan.sheets.isEmpty());
        QCOMPARE(plan.fitsNoPaperKeys, QStringList{QStringLiteral("Poster")});
    }

    void stock_places_are_measured_from_the_sheets_corner_data()
    {
        QTest::addColumn<QMarginsF>("marginsPt");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QList<QPointF>>("placesMm"); // from the printable corner
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("overhang");
        const QStringList both{QStringLiteral("Front"), QStringLiteral("Back")};
        QTest::newRow("no border") << QMarginsF() << both << QList<QPointF>{{20, 10}, {20, 150}} << 1 << QString();
        // 0.25 in left, 0.5 in top: the place stays where the sheet has it.
        QTest::newRow("border inside the places")
            << QMarginsF(18, 36, 18, 36) << both << QList<QPointF>{{20 - 6.35, 10 - 12.7}, {20 - 6.35, 150 - 12.7}}
            << 1 << QStringLiteral("top");
        // Inside takes Front's place, being its size; the Back is next on the sheet.
        QTest::newRow("a kind of the same size takes the place")
            << QMarginsF() << QStringList{QStringLiteral("Inside")} << QList<QPointF>{{20, 10}} << 1 << QString();
        QTest::newRow("more than one sheet holds")
            << QMarginsF() << QStringList{QStringLiteral("Front"), QStringLiteral("Inside")}
            << QList<QPointF>{{20, 10}, {20, 10}} << 2 << QString();
    }

    void stock_places_are_measured_from_the_sheets_corner()
    {
        QFETCH(QMarginsF, marginsPt);
        QFETCH(QStringList, ticked);
        QFETCH(QList<QPointF>, placesMm);
        QFETCH(int, sheets);
        QFETCH(QString, overhang);
        Cases cases = Cases::shipped();
        cases.add(TestStock, QStringLiteral("stock.json"));
        const SheetPlan plan =
            SheetPlanner::planOnStock(ticked, *cases.stock(QStringLiteral("TwoUp")), printerWith(PaperSizes::A4, marginsPt), cases);
        QCOMPARE(plan.sheets.size(), sheets);
        QList<QPointF> found;
        for (const PlannedSheet &sheet : plan.sheets) {
            QCOMPARE(sheet.paper, PaperSizes::A4);
            for (const PlannedCover &c : sheet.covers) {
                found.append(QPointF(mm(c.rect.x()), mm(c.rect.y())));
                QCOMPARE(c.rect.size(), CoverSizes::size(c.kind));
            }
        }
        QCOMPARE(found.size(), placesMm.size());
        for (int i = 0; i < found.size(); ++i)
            QVERIFY2(QLineF(found[i], placesMm[i]).length() < 0.01, qPrintable(QString::number(found[i].y())));
        if (overhang.isEmpty()) {
            QVERIFY(plan.overhangs.isEmpty());
        } else {
            // The booklet at 10 mm reaches 2.7 mm into a 12.7 mm top border.
            QCOMPARE(plan.overhangs.size(), 1);
            QVERIFY(std::abs(mm(plan.overhangs[0].top) - 2.7) < 0.01);
            QCOMPARE(plan.overhangs[0].kind, CoverKind::Front);
        }
    }

    void a_stock_with_its_own_inlay_folds_where_its_perforation_is()
    {
        // Made up for the test: an inlay 155 mm wide, folding at 8.5 and 146.5 mm.
        Cases cases = Cases::shipped();
        cases.add(R"({"stock": [{"key": "Inlay", "brand": "Testbrand", "part": "T-B", "paper": "A4",
            "places": [{"kind": "Back", "x": 27.5, "y": 20, "width": 155, "height": 118, "folds": [8.5, "146.5 mm"]}]}]})",
                  QStringLiteral("inlay.json"));
        QVERIFY2(cases.problems().isEmpty(), qPrintable(cases.problems().value(0).text()));
        const SheetPlan plan = SheetPlanner::planOnStock({QStringLiteral("Back")}, *cases.stock(QStringLiteral("Inlay")),
                                                         printerWith(PaperSizes::A4), cases);
        QCOMPARE(plan.sheets.size(), 1);
        const PlannedCover &cover = plan.sheets[0].covers[0];
        QVERIFY(std::abs(mm(cover.rect.width()) - 155) < 0.01);
        QVERIFY(std::abs(mm(cover.rect.left()) - 27.5) < 0.01);
        // The fold marks above and below the inlay stand on the stock's folds, not the kind's 6.5 mm.
        QList<double> foldMarksMm;
        for (const QLineF &mark : CutMarks::forSheet(plan.sheets[0], QSizeF(210, 297) * TwipsPerMm)) {
            const double x = mm(mark.x1()) - 27.5;
            if (mark.x1() == mark.x2() && x > 1 && x < 154 && !foldMarksMm.contains(std::round(x * 100) / 100))
                foldMarksMm.append(std::round(x * 100) / 100);
        }
        std::sort(foldMarksMm.begin(), foldMarksMm.end());
        QCOMPARE(foldMarksMm, (QList<double>{8.5, 146.5}));

        cases.add(R"({"stock": [{"key": "Bad", "brand": "B", "part": "P", "paper": "A4",
            "places": [{"kind": "Back", "x": 0, "y": 0, "folds": [100, 50]}]}]})", QStringLiteral("bad.json"));
        QCOMPARE(cases.problems().size(), 1);
        QVERIFY(cases.problems()[0].reason.contains(QLatin1String("left to right")));
    }

    void a_landscape_stock_measures_its_places_on_the_turned_sheet()
    {
        // Made up for the test: a DVD wrap across an A4 sheet turned on its side.
        Cases cases = Cases::shipped();
        cases.add(R"({"stock": [{"key": "Wide", "brand": "Testbrand", "part": "T-W", "paper": "A4",
            "orientation": "landscape", "places": [{"kind": "DVD", "x": 12, "y": 14}]}]})", QStringLiteral("wide.json"));
        QVERIFY2(cases.problems().isEmpty(), qPrintable(cases.problems().value(0).text()));
        // 0.25 in left and right, 0.5 in top and bottom on the upright sheet:
        // turned, the page's left border is 12.7 mm and its top 6.35 mm.
        const SheetPlan plan = SheetPlanner::planOnStock({QStringLiteral("DVD")}, *cases.stock(QStringLiteral("Wide")),
                                                         printerWith(PaperSizes::A4, QMarginsF(18, 36, 18, 36)), cases);
        QCOMPARE(plan.sheets.size(), 1);
        QCOMPARE(plan.sheets[0].orientation, 2);
        const QRectF r = plan.sheets[0].covers[0].rect;
        QVERIFY2(std::abs(mm(r.left()) - (12 - 12.7)) < 0.01, qPrintable(QString::number(mm(r.left()))));
        QVERIFY(std::abs(mm(r.top()) - (14 - 6.35)) < 0.01);
        // Its left edge is in the border: said, on that side.
        QCOMPARE(plan.overhangs.size(), 1);
        QVERIFY(std::abs(mm(plan.overhangs[0].left) - 0.7) < 0.01);
        QCOMPARE(plan.overhangs[0].right, 0.0);
    }

    void a_kind_the_stock_has_no_place_for_is_named()
    {
        Cases cases = Cases::shipped();
        cases.add(TestStock, QStringLiteral("stock.json"));
        const SheetPlan plan = SheetPlanner::planOnStock({QStringLiteral("DVD"), QStringLiteral("Front")},
                                                         *cases.stock(QStringLiteral("TwoUp")), printerWith(PaperSizes::A4), cases);
        QCOMPARE(plan.notOnStock, QStringList{QStringLiteral("DVD")});
        QCOMPARE(plan.sheets.value(0).covers.size(), 1);
    }

    void bleed_reaches_past_free_edges_and_stops_at_neighbours_and_the_printable_area_data()
    {
        QTest::addColumn<QList<QRectF>>("coversMm");
        QTest::addColumn<QSizeF>("printableMm");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<QList<QMarginsF>>("expectedMm"); // left, top, right, bottom past each cut edge
        QTest::newRow("free on every side")
            << QList<QRectF>{{10, 10, 100, 50}} << QSizeF(200, 280) << 2.0 << QList<QMarginsF>{{2, 2, 2, 2}};
        QTest::newRow("width kept to three millimetres")
            << QList<QRectF>{{10, 10, 100, 50}} << QSizeF(200, 280) << 5.0 << QList<QMarginsF>{{3, 3, 3, 3}};
        QTest::newRow("at the printable area's corner")
            << QList<QRectF>{{0, 0.5, 100, 50}} << QSizeF(101, 280) << 2.0 << QList<QMarginsF>{{0, 0.5, 1, 2}};
        QTest::newRow("touching neighbours")
            << QList<QRectF>{{10, 10, 50, 50}, {60, 10, 50, 50}} << QSizeF(200, 280) << 2.0
            << QList<QMarginsF>{{2, 2, 0, 2}, {0, 2, 2, 2}};
        QTest::newRow("neighbour closer than twice the width")
            << QList<QRectF>{{10, 10, 50, 50}, {10, 63, 50, 50}} << QSizeF(200, 280) << 2.0
            << QList<QMarginsF>{{2, 2, 2, 1.5}, {2, 1.5, 2, 2}};
        QTest::newRow("off") << QList<QRectF>{{10, 10, 100, 50}} << QSizeF(200, 280) << 0.0
                             << QList<QMarginsF>{{0, 0, 0, 0}};
    }

    void bleed_reaches_past_free_edges_and_stops_at_neighbours_and_the_printable_area()
    {
        QFETCH(QList<QRectF>, coversMm);
        QFETCH(QSizeF, printableMm);
        QFETCH(double, widthMm);
        QFETCH(QList<QMarginsF>, expectedMm);
        PlannedSheet sheet;
        for (const QRectF &r : coversMm)
            sheet.covers.append(PlannedCover{CoverKind::Front,
                                             QRectF(r.topLeft() * TwipsPerMm, r.size() * TwipsPerMm)});
        const QRectF cutBefore = sheet.covers[0].rect;
        SheetPlanner::addBleed(sheet, widthMm, printableMm * TwipsPerMm);
        QCOMPARE(sheet.covers[0].rect, cutBefore); // the cut, and so the marks, stay on the true edges
        for (int i = 0; i < sheet.covers.size(); ++i) {
            const QRectF cut = sheet.covers[i].rect;
            const QRectF drawn = sheet.covers[i].pictureRect();
            const QMarginsF past(mm(cut.left() - drawn.left()), mm(cut.top() - drawn.top()),
                                 mm(drawn.right() - cut.right()), mm(drawn.bottom() - cut.bottom()));
            const QMarginsF want = expectedMm[i];
            QVERIFY2(std::abs(past.left() - want.left()) < 0.01 && std::abs(past.top() - want.top()) < 0.01
                         && std::abs(past.right() - want.right()) < 0.01
                         && std::abs(past.bottom() - want.bottom()) < 0.01,
                     qPrintable(QStringLiteral("cover %1: %2 %3 %4 %5").arg(i).arg(past.left()).arg(past.top())
                                    .arg(past.right()).arg(past.bottom())));
        }
    }

    void resolution_words_on_front_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("quality");
        // Front is 4.75 in square.
        QTest::newRow("500 px") << 500 << int(FitMode::Stretch) << QStringLiteral("prints at 105 dpi: it will look soft")
                                << int(Resolution::Quality::Soft);
        QTest::newRow("1200 px") << 1200 << int(FitMode::Stretch) << QStringLiteral("prints at 253 dpi")
                                 << int(Resolution::Quality::Fair);
        QTest::newRow("4000 px") << 4000 << int(FitMode::Stretch) << QStringLiteral("prints at 842 dpi")
                                 << int(Resolution::Quality::Good);
    }

    void resolution_words_on_front()
    {
        QFETCH(int, pixels);
        QFETCH(int, fit);
        QFETCH(QString, words);
        QFETCH(int, quality);
        const double dpi = Resolution::dpiOnCover(QSize(pixels, pixels), CoverSizes::size(CoverKind::Front), FitMode(fit));
        QCOMPARE(Resolution::words(dpi), words);
        QCOMPARE(int(Resolution::quality(dpi)), quality);
    }

    void fit_and_fill_decide_which_side_counts()
    {
        // A 2:1 picture, 1425 x 712 px, on the square Front: fitted it spans
        // the width (300 dpi); filled it spans the height (150 dpi).
        const QSizeF front = CoverSizes::size(CoverKind::Front);
        QCOMPARE(std::lround(Resolution::dpiOnCover(QSize(1425, 712), front, FitMode::Fit)), 300L);
        QCOMPARE(std::lround(Resolution::dpiOnCover(QSize(1425, 712), front, FitMode::Fill)), 150L);
        QCOMPARE(std::lround(Resolution::dpiOnCover(QSize(1425, 712), front, FitMode::Stretch)), 150L);
        QCOMPARE(Resolution::dpiOnCover(QSize(), front, FitMode::Fit), 0.0);
        // 149.6 dpi is said as 150 and is not called soft.
        QCOMPARE(Resolution::quality(149.6), Resolution::Quality::Fair);
    }
};

QTEST_GUILESS_MAIN(CasesTest)
#include "CasesTest.moc"
