// Kinds and stock of the case data on the page: a round cover shows inside
// its disc and outside its hole, a bleed reaches past the cut in the PDF, and
// stock places land from the sheet's corner with the alignment on top.
#include "Cases.h"
#include "PaperSizes.h"
#include "PdfDevice.h"
#include "PdfProbe.h"
#include "SheetPainter.h"
#include "SheetPlan.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

class CasePaintTest : public QObject
{
    Q_OBJECT

private slots:
    void a_disc_label_shows_as_a_ring()
    {
        // 254 dpi: a millimetre is 10 pixels. No border, so twips land from
        // the page's corner.
        const SheetGeometry sheet = SheetGeometry::forPage(QPageSize(QPageSize::A4), 1, QMarginsF(), 254);
        const CaseKind &disc = *Cases::shipped().kind(QStringLiteral("DiscLabel"));
        const SheetPlan plan = SheetPlanner::planKind(disc, PaperPolicy::A4, {});
        QCOMPARE(plan.sheets.size(), 1);
        const PlannedCover &cover = plan.sheets[0].covers[0];
        QImage red(60, 60, QImage::Format_RGB32);
        red.fill(Qt::red);

        QImage page(sheet.page.size().toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            SheetCover sc{Picture::fromImage(red), cover.rect, cover.rect};
            sc.disc = cover.rect;
            sc.hole = disc.hole;
            QVERIFY(SheetPainter::paintSheet(painter, sheet, {sc}));
        }
        // Centre at 60 mm, 60 mm; outer radius 60 mm, hole radius 7.5 mm.
        const auto at = [&](double xMm, double yMm) { return page.pixelColor(int(xMm * 10), int(yMm * 10)); };
        const QColor pureRed(Qt::red), white(Qt::white);
        QCOMPARE(at(60, 60), white);          // the hole
        QCOMPARE(at(60 + 7.2, 60), white);    // just inside the hole's edge
        QCOMPARE(at(60 + 7.8, 60), pureRed);  // just outside it
        QCOMPARE(at(60, 60 - 59.7), pureRed); // just inside the rim
        QCOMPARE(at(60 + 60.3, 60), white);   // just outside it
        QCOMPARE(at(2, 2), white);            // the square's corner, outside the circle
        QCOMPARE(at(60 + 42.0, 60 + 42.0), pureRed); // 59.4 mm out on the diagonal
        QCOMPARE(at(60 + 43.0, 60 + 43.0), white);   // 60.8 mm out
    }

    void a_bleeding_disc_label_lands_in_the_pdf_where_the_plan_puts_it()
    {
        // The generic driver's border, 0.25 in left and right, 0.5 in top
        // and bottom; a 2 mm bleed all round, the disc being free on every side
        // but the printable area's corner.
        constexpr double TwipsPerMm = 1440.0 / 25.4;
        const QMarginsF border(18, 36, 18, 36);
        PrinterCapabilities printer;
        printer.name = QStringLiteral("Office");
        printer.papers.append(PaperOffer{PaperSizes::A4, border});
        const CaseKind &disc = *Cases::shipped().kind(QStringLiteral("DiscLabel"));
        SheetPlan plan = SheetPlanner::planKind(disc, PaperPolicy::A4, printer);
        QCOMPARE(plan.sheets.size(), 1);
        PlannedSheet &planned = plan.sheets[0];
        // Moved off the printable corner, so that the bleed is free on every side.
        planned.covers[0].rect.translate(10 * TwipsPerMm, 10 * TwipsPerMm);
        SheetPlanner::addBleed(planned, 2, SheetPlanner::printableSize(PaperSizes::A4, planned.orientation, printer));
        const PlannedCover &cover = planned.covers[0];

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("disc.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            PdfDevice device(&file, 600);
            QVERIFY(device.setPage(QPageSize(QPageSize::A4), planned.orientation == 2));
            QPainter painter(&device);
            const SheetGeometry sheet =
                SheetGeometry::forPage(QPageSize(QPageSize::A4), planned.orientation, border, 600);
            QImage red(60, 60, QImage::Format_RGB32);
            red.fill(Qt::red);
            SheetCover sc{Picture::fromImage(red), cover.pictureRect(), cover.pictureRect()};
            sc.disc = cover.pictureRect();
            sc.hole = disc.hole;
            QVERIFY(SheetPainter::paintSheet(painter, sheet, {sc}));
            painter.end();
            QVERIFY(device.finish());
        }
        const PdfProbe pdf = PdfProbe::read(path);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        QCOMPARE(pdf.pages[0].images.size(), 1);
        const PdfProbe::Image &image = pdf.pages[0].images[0];
        // It prints alone, so landscape: the page's left border is the sheet's
        // 0.5 in bottom one, its top the sheet's 0.25 in left. In points from
        // the page's top-left: border + 10 mm - 2 mm each way, 124 mm square.
        QCOMPARE(planned.orientation, 2);
        const double pt = 72 / 25.4;
        const QRectF bounds = image.bounds();
        const double pageHeight = pdf.pages[0].mediaBox.height();
        const QRectF expected((12.7 + 8) * pt, (6.35 + 8) * pt, 124 * pt, 124 * pt);
        const QRectF found(bounds.left(), pageHeight - bounds.bottom(), bounds.width(), bounds.height());
        const double hundredth = 0.01 * pt;
        QVERIFY2(std::abs(found.left() - expected.left()) < hundredth && std::abs(found.top() - expected.top()) < hundredth
                     && std::abs(found.width() - expected.width()) < hundredth
                     && std::abs(found.height() - expected.height()) < hundredth,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(found.left() / pt).arg(found.top() / pt)
                                .arg(found.width() / pt).arg(found.height() / pt)));
        // Clipped to the disc: nothing of the square picture shows past the circle's box.
        QVERIFY(image.clip);
        QVERIFY2(std::abs(image.clip->width() - 124 * pt) < hundredth, qPrintable(QString::number(image.clip->width() / pt)));
    }

    void stock_places_land_from_the_sheets_corner_with_the_alignment_on_top_data()
    {
        QTest::addColumn<double>("rightMm");
        QTest::addColumn<double>("downMm");
        QTest::newRow("no alignment") << 0.0 << 0.0;
        QTest::newRow("aligned 1.5 mm left, 2 mm down") << -1.5 << 2.0;
    }

    void stock_places_land_from_the_sheets_corner_with_the_alignment_on_top()
    {
        QFETCH(double, rightMm);
        QFETCH(double, downMm);
        // Made up for the test: a booklet place 20 mm from the left and 15 mm
        // from the top of an A4 sheet, printed with a 0.25 in / 0.5 in border.
        Cases cases = Cases::shipped();
        cases.add(R"({"stock": [{"key": "One", "brand": "Testbrand", "part": "T-1", "paper": "A4",
            "places": [{"kind": "Front", "x": 20, "y": 15}]}]})", QStringLiteral("one.json"));
        const QMarginsF border(18, 36, 18, 36);
        PrinterCapabilities printer;
        printer.name = QStringLiteral("Office");
        printer.papers.append(PaperOffer{PaperSizes::A4, border});
        const SheetPlan plan =
            SheetPlanner::planOnStock({QStringLiteral("Front")}, *cases.stock(QStringLiteral("One")), printer, cases);
        QCOMPARE(plan.sheets.size(), 1);
        QCOMPARE(plan.sheets[0].orientation, 1);
        QVERIFY(plan.overhangs.isEmpty());
        SheetPaintOptions options;
        options.adjustment.rightMm = rightMm;
        options.adjustment.downMm = downMm;
        // 254 dpi: 10 pixels a millimetre, counted from the page's corner.
        const SheetGeometry sheet = SheetGeometry::forPage(QPageSize(QPageSize::A4), 1, border, 254);
        const QRectF onPage = SheetPainter::deviceRect(sheet, plan.sheets[0].covers[0].rect, options);
        QVERIFY2(std::abs(onPage.left() / 10 - (20 + rightMm)) < 0.01, qPrintable(QString::number(onPage.left() / 10)));
        QVERIFY2(std::abs(onPage.top() / 10 - (15 + downMm)) < 0.01, qPrintable(QString::number(onPage.top() / 10)));
        QVERIFY(std::abs(onPage.width() / 10 - 120.65) < 0.01);
    }
};

QTEST_MAIN(CasePaintTest)
#include "CasePaintTest.moc"
