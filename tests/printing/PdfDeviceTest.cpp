// The PDF device: JPEG bytes embedded as they are, where the painter puts
// them, on pages of their own sizes; failures to write are told; pictures it
// must reduce are written as JPEG a row at a time.
#include "JpegEncoder.h"
#include "PdfDevice.h"
#include "PdfProbe.h"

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
