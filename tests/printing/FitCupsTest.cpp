// End to end: a cover's fit mode and its picture's camera orientation, as
// they come out of a private CUPS server. The fit mode is chosen through the
// slot's context menu, Print goes through the main window, and the PDF the
// queue writes is measured (placement and clipping) and rendered (colours).
#include "TickCovers.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "CupsServer.h"
#include "ImageControl.h"
#include "MainWindowHooks.h"
#include "PdfProbe.h"
#include "PrintingWindow.h"
#include "SheetMeasure.h"
#include "PictureLoader.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "SlotPictures.h"
#include "TestPictures.h"
#include "App.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QAction>
#include <QBuffer>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using K = CoverKind;

const QString Queue = QStringLiteral("KovraFit");
constexpr double Tolerance = 0.01 / 25.4 * 1440; // 0.01 mm in twips
constexpr int RenderDpi = 50;

using namespace TestPictures;

const QRgb White = qRgb(255, 255, 255);

using Area = ImageableArea;

QRectF toJobTwips(const QRectF &r, const Area &m, bool landscape, bool runsUp)
{
    const QPointF a = toJobTwips(r.topLeft(), m, landscape, runsUp);
    const QPointF b = toJobTwips(r.bottomRight(), m, landscape, runsUp);
    return QRectF(a, b).normalized();
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    return qAbs(a.left() - b.left()) < Tolerance && qAbs(a.top() - b.top()) < Tolerance
           && qAbs(a.right() - b.right()) < Tolerance && qAbs(a.bottom() - b.bottom()) < Tolerance;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2) %3 x %4 twips").arg(r.x(), 0, 'f', 2).arg(r.y(), 0, 'f', 2)
        .arg(r.width(), 0, 'f', 2).arg(r.height(), 0, 'f', 2);
}

// 2:1, a colour per band: blue left quarter, green middle half, red right
// quarter, so what of it shows tells how it was placed and cut.
QImage bands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 4, height, QColor(Blue));
    p.fillRect(width / 4, 0, width / 2, height, QColor(Green));
    p.fillRect(width * 3 / 4, 0, width - width * 3 / 4, height, QColor(Red));
    return image;
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 45 && qAbs(qGreen(a) - qGreen(b)) <= 45 && qAbs(qBlue(a) - qBlue(b)) <= 45;
}

// A colour sampled on the rendered sheet around a point given in job twips
// of a portrait page.
QRgb sampleAt(const QImage &sheet, const Area &area, double sheetHeight, QPointF twips)
{
    const double k = RenderDpi / 72.0;
    const double x = (area.llx + twips.x() / 20.0) * k;
    const double y = (sheetHeight - area.ury + twips.y() / 20.0) * k;
    return mean(sheet, QRect(int(x) - 2, int(y) - 2, 5, 5));
}

QImage render(const QString &pdf)
{
    QTemporaryDir tmp;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(RenderDpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, tmp.filePath(QStringLiteral("sheet"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(tmp.filePath(QStringLiteral("sheet.png"))).convertToFormat(QImage::Format_RGB32);
}

using Samples = QList<QPair<QPointF, QRgb>>; // points in job twips, colour expected there

} // namespace

class FitCupsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_pictures;
    QTemporaryDir m_appDir;

    using Session = PrintingWindow;

    std::unique_ptr<Session> openMainWindow()
    {
        auto s = PrintingWindow::open();
        s->form->findChild<QAction *>(QStringLiteral("PaperAutomatic"))->trigger();
        return s;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_pictures.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The slot's context menu, as the user picks from it.
    static void chooseFitMode(frmcovercreator &form, K kind, const QString &mode)
    {
        QMenu *menu = form.slotPictures()->menuFor(kind);
        QVERIFY(menu);
        emit menu->aboutToShow();
        for (QAction *a : menu->actions()) {
            if (a->text().remove(QLatin1Char('&')) == mode) {
                a->trigger();
                QCOMPARE(form.slotFor(kind)->fitMode(), fitModeFromName(mode));
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no \"%1\" in the slot's menu").arg(mode)));
    }

    // Loads, picks the mode, prints with the confirmation answered OK and
    // gives back the one picture on the one page the queue wrote.
    void printOne(K kind, const QString &file, const QString &mode, PdfProbe::Image &image)
    {
        m_cups->clearOutputs();
        auto s = openMainWindow();
        QString reason;
        const Picture picture = LoadPicture(file, &reason);
        QVERIFY2(!picture.isNull(), qPrintable(reason));
        s->form->coverSet().setPicture(kind, picture);
        chooseFitMode(*s->form, kind, mode);
        tickCovers(*s->form, {kind});
        s->form->cmdPrint()->click();
        QVERIFY(!s->boxes.shown.isEmpty());
        QVERIFY2(s->boxes.shown.last().text.startsWith(QStringLiteral("Please make sure your printer is on")),
                 qPrintable(s->boxes.shown.last().text));
        QVERIFY(m_cups->waitForJobs());
        const PdfProbe pdf = PdfProbe::read(m_cups->output(Queue));
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        QCOMPARE(pdf.pages[0].images.size(), 1);
        image = pdf.pages[0].images[0];
    }

    double deviceDpi() const
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(Queue);
        return printer.resolution();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        App::setPath(m_appDir.path()); // the fit modes are kept in this run's own settings file
        m_cups = std::make_unique<CupsServer>(QStringList{Queue});
        QVERIFY(m_cups->start());
        QDir().mkpath(m_cups->home() + QStringLiteral("/.cups"));
        QFile f(m_cups->lpoptions());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Default " + Queue.toUtf8() + "\n");
    }

    void cleanupTestCase() { m_cups.reset(); }

    void each_fit_mode_prints_as_it_promises_data()
    {
        QTest::addColumn<K>("kind");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QRectF>("drawn");   // where the whole picture goes, job twips
        QTest::addColumn<QRectF>("visible"); // what of it shows
        QTest::addColumn<Samples>("samples");

        const QRectF front(0, 0, 6840, 6840);
        // 120.65 mm square; the picture is 2:1.
        QTest::newRow("front, stretch") << K::Front << "Stretch" << QSize(800, 400) << front << front
            << Samples{{{600, 3420}, Blue}, {{3420, 300}, Green}, {{6240, 3420}, Red}};
        // 120.65 x 60.325 mm, centred: white bands of 30.16 mm above and below.
        const QRectF fit(0, 1710, 6840, 3420);
        QTest::newRow("front, fit") << K::Front << "Fit" << QSize(800, 400) << fit << fit
            << Samples{{{3420, 800}, White}, {{3420, 6040}, White}, {{600, 3420}, Blue}, {{3420, 3420}, Green},
                       {{6240, 3420}, Red}};
        // 241.3 x 120.65 mm, centred, cut to the cover: only the middle half
        // shows, and nothing of it right of the cover.
        QTest::newRow("front, fill") << K::Front << "Fill" << QSize(800, 400) << QRectF(-3420, 0, 13680, 6840) << front
            << Samples{{{250, 250}, Green}, {{6590, 6590}, Green}, {{6590, 250}, Green}, {{8000, 3420}, White},
                       {{9500, 3420}, White}};
        // Wider than the part that shows is at device size: it is decoded
        // for the whole drawn rectangle (here its own size), not for the cut.
        QTest::newRow("front, fill, more pixels than show") << K::Front << "Fill" << QSize(8000, 4000)
            << QRectF(-3420, 0, 13680, 6840) << front << Samples{{{250, 3420}, Green}, {{8000, 3420}, White}};
        // A standalone kind, landscape on the sheet: 209.55 x 168.27 mm,
        // drawn 336.55 mm wide.
        const QRectF psp(0, 0, 11880, 9540);
        QTest::newRow("psp, fill") << K::PSP << "Fill" << QSize(800, 400) << QRectF(-3600, 0, 19080, 9540) << psp
                                   << Samples{};
        QTest::newRow("psp, fit") << K::PSP << "Fit" << QSize(800, 400) << QRectF(0, 1800, 11880, 5940)
                                  << QRectF(0, 1800, 11880, 5940) << Samples{};
    }

    void each_fit_mode_prints_as_it_promises()
    {
        QFETCH(K, kind);
        QFETCH(QString, mode);
        QFETCH(QSize, pixels);
        QFETCH(QRectF, drawn);
        QFETCH(QRectF, visible);
        QFETCH(Samples, samples);

        const QString file = writeFile(QStringLiteral("bands-%1x%2.png").arg(pixels.width()).arg(pixels.height()),
                                       encode(bands(pixels.width(), pixels.height()), "png"));
        PdfProbe::Image image;
        printOne(kind, file, mode, image);
        if (QTest::currentTestFailed())
            return;

        const bool landscape = CoverCatalogue::info(kind).Group == PrintGroup::Standalone;
        const bool runsUp = (image.topRight() - image.topLeft()).y() > 0;
        const Area area = imageableArea(m_cups->ppd(Queue), QStringLiteral("Letter"));
        const QRectF gotDrawn = toJobTwips(image.bounds(), area, landscape, runsUp);
        const QRectF gotVisible = toJobTwips(image.visible(), area, landscape, runsUp);
        QVERIFY2(sameRect(gotDrawn, drawn), qPrintable(QStringLiteral("drawn at ") + describe(gotDrawn)));
        QVERIFY2(sameRect(gotVisible, visible), qPrintable(QStringLiteral("shows ") + describe(gotVisible)));
        if (drawn != visible)
            QVERIFY2(image.clip.has_value(), "the overflow is cut off by a clip, not merely off the sheet");

        // Embedded once, at its own size or the device's, whichever is smaller:
        // the device size of the whole drawn rectangle.
        const double dpi = deviceDpi();
        const auto devicePixels = [dpi](double twips) { return int(std::ceil(twips * dpi / 1440.0 - 1e-6)); };
        QCOMPARE(image.width, qMin(pixels.width(), devicePixels(drawn.width())));
        QCOMPARE(image.height, qMin(pixels.height(), devicePixels(drawn.height())));

        if (samples.isEmpty())
            return;
        const QImage sheet = render(m_cups->output(Queue));
        QVERIFY(!sheet.isNull());
        for (const auto &[at, colour] : samples) {
            const QRgb seen = sampleAt(sheet, area, 792, at);
            QVERIFY2(near(seen, colour), qPrintable(QStringLiteral("at (%1, %2) twips: %3, expected %4")
                                                        .arg(at.x()).arg(at.y())
                                                        .arg(QColor(seen).name(), QColor(colour).name())));
        }
    }

    void photos_print_as_the_camera_held_them_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QRectF>("shown"); // where the picture shows on the cover, job twips
        // Corners as seen: top-left, top-right, bottom-left, bottom-right.
        QTest::addColumn<QList<QRgb>>("corners");
        const QRectF front(0, 0, 6840, 6840);
        // Stored 2:1 wide; 6 and 8 are held upright (1:2).
        QTest::newRow("6, turned a quarter clockwise") << 6 << "Stretch" << front << QList<QRgb>{Blue, Red, Yellow, Green};
        QTest::newRow("8, turned a quarter anticlockwise") << 8 << "Stretch" << front << QList<QRgb>{Green, Yellow, Red, Blue};
        QTest::newRow("3, turned half round") << 3 << "Stretch" << front << QList<QRgb>{Yellow, Blue, Green, Red};
        QTest::newRow("1, as stored") << 1 << "Stretch" << front << QList<QRgb>{Red, Green, Blue, Yellow};
        // Upright, so fitted it is tall: 60.325 mm wide, centred across.
        QTest::newRow("6, fitted") << 6 << "Fit" << QRectF(1710, 0, 3420, 6840) << QList<QRgb>{Blue, Red, Yellow, Green};
    }

    void photos_print_as_the_camera_held_them()
    {
        QFETCH(int, orientation);
        QFETCH(QString, mode);
        QFETCH(QRectF, shown);
        QFETCH(QList<QRgb>, corners);

        const QString file = writeFile(QStringLiteral("camera-%1.jpg").arg(orientation),
                                       jpegWithOrientation(quadrants(400, 200), orientation));
        PdfProbe::Image image;
        printOne(K::Front, file, mode, image);
        if (QTest::currentTestFailed())
            return;
        const Area area = imageableArea(m_cups->ppd(Queue), QStringLiteral("Letter"));
        const QRectF got = toJobTwips(image.visible(), area, false, false);
        QVERIFY2(sameRect(got, shown), qPrintable(QStringLiteral("shows ") + describe(got)));

        const QImage sheet = render(m_cups->output(Queue));
        QVERIFY(!sheet.isNull());
        // Just inside each corner of where the picture shows.
        const double dx = shown.width() / 8, dy = shown.height() / 8;
        const QPointF at[] = {{shown.left() + dx, shown.top() + dy}, {shown.right() - dx, shown.top() + dy},
                              {shown.left() + dx, shown.bottom() - dy}, {shown.right() - dx, shown.bottom() - dy}};
        const char *names[] = {"top-left", "top-right", "bottom-left", "bottom-right"};
        for (int i = 0; i < 4; ++i) {
            const QRgb seen = sampleAt(sheet, area, 792, at[i]);
            QVERIFY2(near(seen, corners[i]), qPrintable(QStringLiteral("%1: %2, expected %3")
                                                            .arg(QLatin1String(names[i]), QColor(seen).name(),
                                                                 QColor(corners[i]).name())));
        }
    }
};

QTEST_MAIN(FitCupsTest)
#include "FitCupsTest.moc"
