// A picture placed by hand, a crop and a turn, as it comes out in a PDF: the
// chosen part lands exactly on the cover's cut edges, whatever the printer's
// border, and turned the way the user turned it.
#include "CoverPrintJob.h"
#include "PaperSizes.h"
#include "PdfDevice.h"
#include "PdfProbe.h"
#include "PictureLoader.h"
#include "PicturePlacement.h"
#include "SheetPainter.h"
#include "SheetPlan.h"
#include "TestPictures.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestPictures;

namespace {

constexpr double Dpi = 300;
constexpr double PointsPerMm = 72 / 25.4;
constexpr double ToleranceMm = 0.01;

// 400 x 400: the quadrants in the middle 200 x 200, black around them, so
// a crop of exactly the middle shows no black at the cover's edges.
QImage framedQuadrants()
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.drawImage(100, 100, quadrants(200, 200));
    return image;
}

PrinterCapabilities printer(const QString &name, const QMarginsF &margins)
{
    PrinterCapabilities caps;
    caps.name = name;
    caps.papers = {PaperOffer{PaperSizes::Letter, margins}, PaperOffer{PaperSizes::Legal, margins}};
    caps.defaultPaper = PaperSizes::Letter;
    caps.dpi = Dpi;
    return caps;
}

QImage render(const QString &pdf, double dpi)
{
    QTemporaryDir tmp;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, tmp.filePath(QStringLiteral("sheet"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(tmp.filePath(QStringLiteral("sheet.png"))).convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 45 && qAbs(qGreen(a) - qGreen(b)) <= 45 && qAbs(qBlue(a) - qBlue(b)) <= 45;
}

} // namespace

class PlacementPdfTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void a_crop_and_a_turn_print_the_chosen_part_at_the_cover_edges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<int>("turn");
        QTest::addColumn<bool>("jpeg");
        // The colours at the cover's top-left, top-right, bottom-left and bottom-right.
        QTest::addColumn<QList<QRgb>>("corners");
        const QMarginsF narrow(18, 18, 18, 18), wide(40, 30, 12, 50);
        const QList<QRgb> upright{Red, Green, Blue, Yellow};
        const QList<QRgb> right{Blue, Red, Yellow, Green};  // a quarter clockwise
        const QList<QRgb> half{Yellow, Blue, Green, Red};
        const QList<QRgb> left{Green, Yellow, Red, Blue};   // a quarter anticlockwise
        for (const auto &[name, m] : {std::pair{"narrow border", narrow}, std::pair{"wide border", wide}}) {
            const QString n = QString::fromLatin1(name);
            QTest::newRow(qPrintable("Front, no turn, " + n)) << int(CoverKind::Front) << m << 0 << false << upright;
            QTest::newRow(qPrintable("Front, turned right, " + n)) << int(CoverKind::Front) << m << 90 << false << right;
            QTest::newRow(qPrintable("Front, turned over, " + n)) << int(CoverKind::Front) << m << 180 << false << half;
            QTest::newRow(qPrintable("Back, turned left, " + n)) << int(CoverKind::Back) << m << 270 << false << left;
            QTest::newRow(qPrintable("DVD, a JPEG turned right, " + n)) << int(CoverKind::DVD) << m << 90 << true << right;
        }
    }

    void a_crop_and_a_turn_print_the_chosen_part_at_the_cover_edges()
    {
        QFETCH(int, kind);
        QFETCH(QMarginsF, margins);
        QFETCH(int, turn);
        QFETCH(bool, jpeg);
        QFETCH(QList<QRgb>, corners);
        const CoverKind k = CoverKind(kind);

        Picture picture = Picture::fromImage(framedQuadrants());
        if (jpeg) {
            const QString file = m_dir.filePath(QStringLiteral("framed.jpg"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(encode(framedQuadrants(), "jpeg", 98));
            f.close();
            QString reason;
            picture = LoadPicture(file, &reason);
            QVERIFY2(!picture.isNull(), qPrintable(reason));
        }
        const QRectF crop(100, 100, 200, 200);
        CoverSelection selection;
        selection.ticked = {k};
        selection.pictures.insert(k, picture);
        selection.fit.insert(k, FitMode::Fill); // the placement wins over it
        selection.placement.insert(k, PicturePlacement{crop, turn});

        const PrinterCapabilities caps = printer(QStringLiteral("P"), margins);
        const SheetPlan plan = CoverPrintJob::plannedFor({k}, selection, caps, PaperPolicy::Automatic);
        QCOMPARE(plan.sheets.size(), 1);
        const PlannedSheet &sheet = plan.sheets.first();
        const QList<SheetCover> covers = CoverPrintJob::coversFor(sheet, selection);
        QCOMPARE(covers.size(), 1);
        const SheetGeometry geometry = SheetGeometry::forPage(PaperSizes::pageSize(sheet.paper), sheet.orientation,
                                                              margins, Dpi);

        const QString pdf = m_dir.filePath(QStringLiteral("placed.pdf"));
        {
            QFile out(pdf);
            QVERIFY(out.open(QIODevice::WriteOnly));
            PdfDevice device(&out, Dpi);
            QVERIFY(device.setPage(PaperSizes::pageSize(sheet.paper), sheet.orientation == 2));
            QPainter painter(&device);
            QVERIFY(SheetPainter::paintSheet(painter, geometry, covers));
            painter.end();
            QVERIFY(device.finish());
        }
        const PdfProbe probe = PdfProbe::read(pdf);
        QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
        QCOMPARE(probe.pages.size(), 1);
        QCOMPARE(probe.pages[0].images.size(), 1);
        const PdfProbe::Image &image = probe.pages[0].images[0];
        const double pageHeight = probe.pages[0].mediaBox.height();

        // The cover's cut edges on the page, in points, y up.
        const QRectF device = SheetPainter::deviceRect(geometry, sheet.covers.first().rect);
        const double k72 = 72 / Dpi;
        const QRectF cut(device.x() * k72, pageHeight - device.bottom() * k72, device.width() * k72, device.height() * k72);

        // The crop, in the turned picture's share of the embedded image, lands on the cut.
        const QSizeF turned = Placement::turnedSize(QSizeF(400, 400), turn);
        const QRectF c = Placement::turnedRect(crop, QSizeF(400, 400), turn);
        const QPointF topLeft = image.matrix.map(QPointF(c.left() / turned.width(), 1 - c.top() / turned.height()));
        const QPointF bottomRight = image.matrix.map(QPointF(c.right() / turned.width(), 1 - c.bottom() / turned.height()));
        const double tolerance = ToleranceMm * PointsPerMm;
        QVERIFY2(qAbs(topLeft.x() - cut.left()) < tolerance && qAbs(topLeft.y() - cut.bottom()) < tolerance,
                 qPrintable(QStringLiteral("top-left at %1,%2, cut at %3,%4").arg(topLeft.x()).arg(topLeft.y())
                                .arg(cut.left()).arg(cut.bottom())));
        QVERIFY2(qAbs(bottomRight.x() - cut.right()) < tolerance && qAbs(bottomRight.y() - cut.top()) < tolerance,
                 qPrintable(QStringLiteral("bottom-right at %1,%2, cut at %3,%4").arg(bottomRight.x())
                                .arg(bottomRight.y()).arg(cut.right()).arg(cut.top())));
        // Nothing beyond the crop shows past the cut.
        QVERIFY(image.clip);
        QVERIFY(image.visible().adjusted(tolerance, tolerance, -tolerance, -tolerance).intersected(cut)
                == image.visible().adjusted(tolerance, tolerance, -tolerance, -tolerance));

        // Which way it turned: the colours just inside each corner.
        const double renderDpi = 100;
        const QImage shown = render(pdf, renderDpi);
        QVERIFY(!shown.isNull());
        const double s = renderDpi / Dpi;
        const double in = 2 / 25.4 * renderDpi; // 2 mm inside
        const QRectF r(device.x() * s, device.y() * s, device.width() * s, device.height() * s);
        const QList<QPointF> at{r.topLeft() + QPointF(in, in), r.topRight() + QPointF(-in, in),
                                r.bottomLeft() + QPointF(in, -in), r.bottomRight() + QPointF(-in, -in)};
        for (qsizetype i = 0; i < at.size(); ++i) {
            const QRgb got = mean(shown, QRect(at[i].toPoint() - QPoint(2, 2), QSize(5, 5)));
            QVERIFY2(near(got, corners[i]), qPrintable(QStringLiteral("corner %1: %2").arg(i).arg(QColor(got).name())));
        }
    }
};

QTEST_MAIN(PlacementPdfTest)
#include "PlacementPdfTest.moc"
