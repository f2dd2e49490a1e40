// The PDF device: JPEG bytes embedded as they are, where the painter puts
// them, on pages of their own sizes; failures to write are told; pictures it
// must reduce are written as JPEG a row at a time.
#include "JpegEncoder.h"
#include "PdfDevice.h"
#include "PdfProbe.h"
#include "Picture.h"
#include "SheetPainter.h"
#include "SystemPrinter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

QByteArray jpeg(const QSize &size, bool grey = false, bool progressive = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The same file with an EXIF block asking for an orientation (big-endian TIFF, one entry).
QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    exif[25] = char(orientation);
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE1") + char(length >> 8) + char(length & 0xff) + exif + jpeg.mid(2);
}

// A device that takes nothing.
class FullDisk : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// A four-component JPEG as printers' and publishers' tools write them:
// CMYK as stored, or YCCK (the Adobe transform). Ink values a document reader
// would show inverted or in the wrong colours if embedded as they are.
QByteArray fourComponentJpeg(const QSize &size, J_COLOR_SPACE stored)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(size.width()) * 4, 0);
    for (int x = 0; x < size.width(); ++x)
        row[size_t(x) * 4] = 200; // cyan ink
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

} // namespace

class PdfDeviceTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Rows handed over one at a time make a whole file only when every row
    // came, and no more: a picture cut short must not pass as printed.
    void a_jpeg_written_row_by_row_is_whole_only_with_every_row_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("whole");
        QTest::newRow("every row") << 37 << true;
        QTest::newRow("one short") << 36 << false;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one too many") << 38 << false;
    }
    void a_jpeg_written_row_by_row_is_whole_only_with_every_row()
    {
        QFETCH(int, rows);
        QFETCH(bool, whole);
        QImage source(53, 37, QImage::Format_RGB32);
        source.fill(QColor(30, 160, 220));
        JpegEncoder encoder(source.size());
        bool taken = true;
        for (int y = 0; y < rows; ++y)
            taken = encoder.addRow(source.constScanLine(qMin(y, source.height() - 1))) && taken;
        QCOMPARE(taken, rows <= source.height());
        const QByteArray file = encoder.finish();
        QCOMPARE(!file.isEmpty(), whole);
        if (whole) {
            const QImage back = QImage::fromData(file, "jpeg");
            QCOMPARE(back.size(), source.size());
            const QColor mid = back.pixelColor(26, 18);
            QVERIFY(qAbs(mid.red() - 30) < 6 && qAbs(mid.green() - 160) < 6 && qAbs(mid.blue() - 220) < 6);
            QCOMPARE(JpegEncoder::encode(source), file); // the same encoder as a whole image's
        }
    }

    void only_whole_plain_jpegs_go_in_as_they_are_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("embeddable");
        const QByteArray plain = jpeg(QSize(64, 48));
        QTest::newRow("baseline colour") << plain << true;
        QTest::newRow("grey") << jpeg(QSize(64, 48), true) << true;
        QTest::newRow("progressive") << jpeg(QSize(64, 48), false, true) << true;
        QTest::newRow("EXIF: as stored") << withOrientation(plain, 1) << true;
        QTest::newRow("EXIF: to be turned a quarter") << withOrientation(plain, 6) << false;
        QTest::newRow("cut short") << plain.left(plain.size() - 200) << false;
        QTest::newRow("not a JPEG") << QByteArray("\xFF\xD8 something else entirely \xFF\xD9") << false;
        QTest::newRow("CMYK") << fourComponentJpeg(QSize(64, 48), JCS_CMYK) << false;
        QTest::newRow("YCCK") << fourComponentJpeg(QSize(64, 48), JCS_YCCK) << false;
    }

    void only_whole_plain_jpegs_go_in_as_they_are()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, embeddable);
        QSize pixels;
        QCOMPARE(PdfDevice::canEmbedJpeg(bytes, &pixels), embeddable);
        if (embeddable)
            QCOMPARE(pixels, QSize(64, 48));
    }

    void pages_measure_the_exact_sheet_or_the_drivers_own_data()
    {
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("driverSheet");
        QTest::addColumn<QSizeF>("points");
        // A4 from its 210 x 297 mm, not Qt's whole points (595 x 842).
        QTest::newRow("A4") << QPageSize(QPageSize::A4) << false << QSizeF() << QSizeF(595.2756, 841.8898);
        QTest::newRow("A4 landscape") << QPageSize(QPageSize::A4) << true << QSizeF() << QSizeF(841.8898, 595.2756);
        QTest::newRow("Letter") << QPageSize(QPageSize::Letter) << false << QSizeF() << QSizeF(612, 792);
        QTest::newRow("Legal landscape") << QPageSize(QPageSize::Legal) << true << QSizeF() << QSizeF(1008, 612);
        QTest::newRow("A4 on a driver's own sheet") << QPageSize(QPageSize::A4) << true << QSizeF(595, 842)
                                                    << QSizeF(842, 595);
    }

    void pages_measure_the_exact_sheet_or_the_drivers_own()
    {
        QFETCH(QPageSize, paper);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, driverSheet);
        QFETCH(QSizeF, points);
        const QString path = m_dir.filePath(QStringLiteral("sheet.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            PdfDevice device(&file, 600);
            QVERIFY(device.setPage(paper, landscape, driverSheet));
            QPainter painter(&device);
            painter.fillRect(QRectF(0, 0, 60, 60), Qt::black);
            painter.end();
            QVERIFY(device.finish());
        }
        const PdfProbe pdf = PdfProbe::read(path);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        const QSizeF box = pdf.pages[0].mediaBox.size();
        QVERIFY2(qAbs(box.width() - points.width()) < 0.001 && qAbs(box.height() - points.height()) < 0.001,
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width(), 0, 'f', 4).arg(box.height(), 0, 'f', 4)));

        // The painter's sheet is the same sheet at the device's resolution.
        const SheetGeometry g = SheetGeometry::forPage(paper, landscape ? 2 : 1, QMarginsF(), 600, driverSheet);
        QVERIFY(qAbs(g.page.width() - points.width() * 600 / 72) < 0.01);
        QVERIFY(qAbs(g.page.height() - points.height() * 600 / 72) < 0.01);
    }

    void a_pdf_written_without_a_printer_has_exact_a4_pages_with_covers_at_the_printable_corner()
    {
        const QString path = m_dir.filePath(QStringLiteral("no printer.pdf"));
        SystemPrinter printer;
        printer.setOutputFile(path);
        QVERIFY(printer.setPaperSize(Printer::A4));
        QVERIFY(printer.setOrientation(Printer::Landscape));
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(printer.paintPicture(Picture::fromImage(image), 0, 0, 11880, 9540)); // a PSP insert, in twips
        QVERIFY(printer.endDoc());

        const PdfProbe pdf = PdfProbe::read(path);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        const QSizeF box = pdf.pages[0].mediaBox.size();
        QVERIFY(qAbs(box.width() - 841.8898) < 0.001 && qAbs(box.height() - 595.2756) < 0.001);
        QCOMPARE(pdf.pages[0].images.size(), 1);
        // A typical printer's border turned with the page: 0.5 in left, 0.25 in top.
        constexpr double Mm = 72 / 25.4;
        const PdfProbe::Image &placed = pdf.pages[0].images[0];
        const QPointF tl = placed.topLeft();
        QVERIFY2(qAbs(tl.x() - 36) < 0.01 * Mm && qAbs(tl.y() - (595.2756 - 18)) < 0.01 * Mm,
                 qPrintable(QStringLiteral("(%1, %2)").arg(tl.x()).arg(tl.y())));
        QVERIFY(qAbs(placed.topRight().x() - (36 + 594)) < 0.01 * Mm);
        QVERIFY(qAbs(placed.bottomLeft().y() - (595.2756 - 18 - 477)) < 0.01 * Mm);
    }

    void pages_and_pictures_land_where_the_painter_puts_them()
    {
        const QString path = m_dir.filePath(QStringLiteral("out.pdf"));
        const QByteArray picture = jpeg(QSize(300, 200));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            PdfDevice device(&file, 600);
            QVERIFY(device.setPage(QPageSize(QPageSize::Letter), false));
            QPainter painter(&device);
            painter.fillRect(QRectF(0, 0, 600, 600), Qt::blue); // vector drawing alongside
            painter.translate(600, 1200);                         // 1 in, 2 in
            painter.setClipRect(QRectF(0, 0, 300, 300));
            QVERIFY(PdfDevice::drawJpeg(painter, QRectF(0, 0, 1200, 600), picture, QSize(300, 200)));
            QVERIFY(device.newPage(QPageSize(QPageSize::Legal), true));
            painter.resetTransform();
            painter.setClipping(false);
            QImage pixels(40, 30, QImage::Format_RGB32);
            pixels.fill(Qt::green);
            painter.setRenderHint(QPainter::LosslessImageRendering);
            painter.drawImage(QRectF(0, 0, 1200, 900), pixels);
            painter.end();
            QVERIFY(device.finish());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(picture));

        const PdfProbe pdf = PdfProbe::read(path);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 2);
        QCOMPARE(pdf.pages[0].mediaBox.size(), QSizeF(612, 792));
        QCOMPARE(pdf.pages[1].mediaBox.size(), QSizeF(1008, 612));
        QCOMPARE(pdf.pages[0].images.size(), 1);
        const PdfProbe::Image &image = pdf.pages[0].images[0];
        QCOMPARE(image.filter, QStringLiteral("/DCTDecode"));
        QCOMPARE(QSize(image.width, image.height), QSize(300, 200));
        // 1 in from the left, 2 in from the top, 2 in by 1 in; PDF y runs up.
        QVERIFY(qAbs(image.topLeft().x() - 72) < 1e-3 && qAbs(image.topLeft().y() - (792 - 144)) < 1e-3);
        QVERIFY(qAbs(image.topRight().x() - 216) < 1e-3);
        QVERIFY(qAbs(image.bottomLeft().y() - (792 - 216)) < 1e-3);
        QCOMPARE(pdf.pages[1].images.size(), 1);
        QVERIFY(pdf.pages[1].images[0].filter != QLatin1String("/DCTDecode")); // asked to lose nothing
        QVERIFY(qAbs(pdf.pages[1].images[0].topRight().x() - 144) < 1e-3);
    }

    // What the sheet painter may add around the pictures (marks, words,
    // shading) comes out where it was drawn: seen by rasterising the page.
    void lines_text_and_gradients_are_drawn_where_the_painter_puts_them()
    {
        const QString path = m_dir.filePath(QStringLiteral("marks.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            PdfDevice device(&file, 300);
            QVERIFY(device.setPage(QPageSize(QPageSize::Letter), false));
            QPainter painter(&device);
            painter.setPen(QPen(Qt::red, 30));
            painter.drawLine(QPointF(300, 300), QPointF(900, 300)); // 1 in to 3 in, 1 in down
            QLinearGradient g(0, 0, 600, 0);
            g.setColorAt(0, Qt::blue);
            g.setColorAt(1, Qt::blue);
            painter.fillRect(QRectF(300, 600, 600, 300), g); // 2 in to 3 in down
            QFont font;
            font.setPixelSize(200);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(300, 1500), QStringLiteral("MMMM"));
            painter.end();
            QVERIFY(device.finish());
        }
        // At 10 dpi: one pixel a tenth of an inch.
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), path, m_dir.filePath(QStringLiteral("marks"))});
        QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
        const QImage page(m_dir.filePath(QStringLiteral("marks.png")));
        QCOMPARE(page.size(), QSize(85, 110));
        auto near = [](QRgb p, QColor c) {
            return qAbs(qRed(p) - c.red()) < 60 && qAbs(qGreen(p) - c.green()) < 60 && qAbs(qBlue(p) - c.blue()) < 60;
        };
        QVERIFY(near(page.pixel(20, 10), Qt::red));
        QVERIFY(near(page.pixel(20, 25), Qt::blue));
        QVERIFY(near(page.pixel(20, 40), Qt::white));
        int dark = 0;
        for (int x = 10; x < 40; ++x)
            for (int y = 44; y < 50; ++y)
                dark += qGray(page.pixel(x, y)) < 128;
        QVERIFY2(dark > 10, "the words are on the page above their baseline");
    }

    void a_document_that_cannot_be_written_says_so()
    {
        FullDisk disk;
        disk.open(QIODevice::WriteOnly);
        PdfDevice device(&disk, 300);
        QVERIFY(device.setPage(QPageSize(QPageSize::Letter), false));
        QPainter painter(&device);
        painter.fillRect(QRectF(10, 10, 100, 100), Qt::red);
        painter.end();
        QVERIFY(!device.finish());
    }
};

QTEST_MAIN(PdfDeviceTest)
#include "PdfDeviceTest.moc"
