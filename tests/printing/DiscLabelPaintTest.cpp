// A round cover on the page: the picture shows inside the disc and outside
// its centre hole, nowhere else.
#include "Cases.h"
#include "SheetPainter.h"
#include "SheetPlan.h"

#include <QPainter>
#include <QTest>

class DiscLabelPaintTest : public QObject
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
};

QTEST_MAIN(DiscLabelPaintTest)
#include "DiscLabelPaintTest.moc"
