// The picture module: orientation, formats, transparency, refusals and the
// decode at print size, each on tiny pictures made here.
#include "Picture.h"
#include "PictureCodec.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

using PictureCodec::Refusal;

namespace {

using namespace TestPictures;

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A PNG with an eXIf chunk after its header chunk.
QByteArray pngWithOrientation(const QImage &image, int orientation)
{
    QByteArray png = encode(image, "png");
    const QByteArray body = QByteArray("eXIf") + exifBlock(orientation, true);
    QByteArray chunk;
    put32(chunk, quint32(body.size() - 4), true);
    chunk += body;
    put32(chunk, crc32(body), true);
    png.insert(8 + 25, chunk); // signature, then IHDR (4 + 4 + 13 + 4)
    return png;
}


bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString name(QRgb c)
{
    return QColor(c).name();
}

// The colours near the four corners, sampled well inside each quadrant.
QList<QRgb> corners(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const int sw = qMax(1, w / 8), sh = qMax(1, h / 8);
    return {mean(image, QRect(sw, sh, sw, sh)), mean(image, QRect(w - 2 * sw, sh, sw, sh)),
            mean(image, QRect(sw, h - 2 * sh, sw, sh)), mean(image, QRect(w - 2 * sw, h - 2 * sh, sw, sh))};
}

bool hasReader(const QByteArray &format)
{
    return QImageReader::supportedImageFormats().contains(format);
}

} // namespace

class PictureCodecTest : public QObject
{
    Q_OBJECT
private slots:
    void pictures_show_and_print_as_the_camera_held_them_data();
    void pictures_show_and_print_as_the_camera_held_them();
    void formats_beyond_the_classic_four_load_and_transparency_is_white_data();
    void formats_beyond_the_classic_four_load_and_transparency_is_white();
    void refusals_name_their_reason_data();
    void refusals_name_their_reason();
    void print_decode_is_exactly_the_size_asked_and_matches_a_full_decode_data();
    void print_decode_is_exactly_the_size_asked_and_matches_a_full_decode();
    void streamed_print_decode_gives_the_rows_of_the_whole_one_data();
    void streamed_print_decode_gives_the_rows_of_the_whole_one();
    void streamed_print_decode_says_when_it_cannot_or_did_not_finish_data();
    void streamed_print_decode_says_when_it_cannot_or_did_not_finish();
    void decodable_check_looks_at_the_bytes();
};

void PictureCodecTest::pictures_show_and_print_as_the_camera_held_them_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    // Displayed corners: top-left, top-right, bottom-left, bottom-right, as
    // the EXIF definitions of the eight orientations put the stored ones.
    QTest::addColumn<QList<QRgb>>("expected");

    const QImage stored = quadrants(96, 48);
    const QSize wide(96, 48), tall(48, 96);
    struct Row { int orientation; QSize shown; QList<QRgb> corners; };
    const Row rows[] = {
        {1, wide, {Red, Green, Blue, Yellow}},
        {2, wide, {Green, Red, Yellow, Blue}},   // mirrored left to right
        {3, wide, {Yellow, Blue, Green, Red}},   // turned half round
        {4, wide, {Blue, Yellow, Red, Green}},   // mirrored top to bottom
        {5, tall, {Red, Blue, Green, Yellow}},   // rows and columns swapped
        {6, tall, {Blue, Red, Yellow, Green}},   // shown turned a quarter clockwise
        {7, tall, {Yellow, Green, Blue, Red}},   // swapped across the other diagonal
        {8, tall, {Green, Yellow, Red, Blue}},   // shown turned a quarter anticlockwise
    };
    for (const Row &r : rows) {
        QTest::addRow("jpeg, orientation %d", r.orientation)
            << jpegWithOrientation(stored, r.orientation) << r.shown << r.corners;
    }
    QTest::newRow("jpeg, orientation 6, big-endian EXIF") << jpegWithOrientation(stored, 6, true) << tall
                                                          << rows[5].corners;
    QTest::newRow("jpeg without EXIF") << encode(stored, "jpeg") << wide << rows[0].corners;
    QTest::newRow("jpeg, orientation out of range") << jpegWithOrientation(stored, 9) << wide << rows[0].corners;
    QTest::newRow("png, orientation 8") << pngWithOrientation(stored, 8) << tall << rows[7].corners;
    if (hasReader("tiff")) {
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        if (writer.supportsOption(QImageIOHandler::ImageTransformation)) {
            writer.setTransformation(QImageIOHandler::TransformationRotate90); // stored as orientation 6
            writer.write(stored);
            QTest::newRow("tiff, orientation 6") << tiff << tall << rows[5].corners;
        }
    }
}

void PictureCodecTest::pictures_show_and_print_as_the_camera_held_them()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    QFETCH(QList<QRgb>, expected);
    const char *where[] = {"top-left", "top-right", "bottom-left", "bottom-right"};

    const PictureCodec::Decoded screen = PictureCodec::decodeForScreen(bytes, QSize(24, 24));
    QVERIFY2(!screen.image.isNull(), qPrintable(screen.detail));
    QCOMPARE(screen.size, shown);
    QCOMPARE(screen.image.width() > screen.image.height(), shown.width() > shown.height());
    const QList<QRgb> seen = corners(screen.image);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(seen[i], expected[i]), qPrintable(QStringLiteral("screen %1: %2, wanted %3")
                                                            .arg(where[i], name(seen[i]), name(expected[i]))));

    // The print asks the picture for a size as shown; here a little smaller than its own.
    const Picture picture = Picture::fromEncoded(bytes, screen.format, screen.size, screen.image);
    const QSize printed = shown * 3 / 4;
    const QImage print = picture.imageAt(printed);
    QCOMPARE(print.size(), printed);
    const QList<QRgb> inPrint = corners(print);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(inPrint[i], expected[i]), qPrintable(QStringLiteral("print %1: %2, wanted %3")
                                                               .arg(where[i], name(inPrint[i]), name(expected[i]))));
    QCOMPARE(picture.fullImage().size(), shown);
}

void PictureCodecTest::formats_beyond_the_classic_four_load_and_transparency_is_white_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("png") << QByteArray("png") << false;
    QTest::newRow("png with transparency") << QByteArray("png") << true;
    QTest::newRow("tiff") << QByteArray("tiff") << false;
    QTest::newRow("tiff with transparency") << QByteArray("tiff") << true;
    QTest::newRow("webp") << QByteArray("webp") << false;
    QTest::newRow("webp with transparency") << QByteArray("webp") << true;
    QTest::newRow("gif with transparency") << QByteArray("gif") << true;
}

void PictureCodecTest::formats_beyond_the_classic_four_load_and_transparency_is_white()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, transparent);
    if (!hasReader(format))
        QSKIP("no reader for this format here (qt6-image-formats-plugins)");
    QImage image = quadrants(40, 30).convertToFormat(QImage::Format_ARGB32);
    if (transparent) {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(0, 0, 20, 15, Qt::transparent); // the red quadrant cut away
    }
    QByteArray bytes;
    if (format == "gif") {
        // No GIF writer in Qt: a 2 x 1 GIF89a, red (colour 0, transparent) then black.
        bytes = QByteArray("GIF89a") + QByteArray::fromHex("02000100800000" "ff0000000000"
                                                           "21f9040100000000"
                                                           "2c000000000200010000" "0202440a00" "3b");
    } else {
        bytes = encode(image, format, 100);
    }
    const PictureCodec::Decoded d = PictureCodec::decodeForScreen(bytes, QSize(100, 100)); // kept at its own size
    QVERIFY2(!d.image.isNull(), qPrintable(PictureCodec::reasonText(d.refusal) + QLatin1Char(' ') + d.detail));
    QCOMPARE(d.format, format);
    QVERIFY(!d.image.hasAlphaChannel());
    const Picture picture = Picture::fromEncoded(bytes, d.format, d.size, d.image);
    const QImage print = picture.imageAt(d.size);
    QVERIFY(!print.isNull());
    QVERIFY(!print.hasAlphaChannel());
    if (format == "gif") {
        QCOMPARE(d.size, QSize(2, 1));
        QCOMPARE(QColor(d.image.pixel(0, 0)), QColor(Qt::white)); // the transparent pixel
        QCOMPARE(QColor(print.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(qRed(print.pixel(1, 0)), 0);
        return;
    }
    QCOMPARE(d.size, QSize(40, 30));
    const QRgb topLeft = mean(print, QRect(4, 4, 8, 6));
    QVERIFY2(near(topLeft, transparent ? qRgb(255, 255, 255) : Red, 12), qPrintable(name(topLeft)));
    QVERIFY(near(mean(print, QRect(28, 20, 8, 6)), Yellow, 12));
    QVERIFY(near(mean(d.image, QRect(4, 4, 8, 6)), transparent ? qRgb(255, 255, 255) : Red, 12));
}

void PictureCodecTest::refusals_name_their_reason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QImage image = quadrants(200, 120);
    const QByteArray png = encode(image, "png");
    QTest::newRow("text") << QByteArray("a shopping list\n") << "not a picture";
    QTest::newRow("svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << "not a picture";
    QTest::newRow("png cut in half") << png.left(png.size() / 2) << "damaged or cut off";
    QTest::newRow("png without its end chunk") << png.left(png.size() - 12) << "damaged or cut off";
    QByteArray huge = png;
    qToBigEndian<quint32>(20000, huge.data() + 16);
    qToBigEndian<quint32>(20000, huge.data() + 20);
    QTest::newRow("png claiming 20000 x 20000") << huge << "larger than 120 megapixels";
    QByteArray wide = png;
    qToBigEndian<quint32>(70000, wide.data() + 16);
    qToBigEndian<quint32>(10, wide.data() + 20);
    QTest::newRow("png claiming 70000 x 10") << wide << "wider or taller than 65500 pixels";
    QByteArray tall = png;
    qToBigEndian<quint32>(10, tall.data() + 16);
    qToBigEndian<quint32>(65501, tall.data() + 20);
    QTest::newRow("png claiming 10 x 65501") << tall << "wider or taller than 65500 pixels";
    // Exactly the limit is allowed: refused only because the data is not that picture's.
    QByteArray atLimit = png;
    qToBigEndian<quint32>(65500, atLimit.data() + 16);
    qToBigEndian<quint32>(10, atLimit.data() + 20);
    QTest::newRow("png claiming 65500 x 10") << atLimit << "damaged or cut off";
    if (hasReader("tiff")) {
        const QByteArray tiff = encode(image, "tiff");
        QTest::newRow("tiff cut in half") << tiff.left(tiff.size() / 2) << "damaged or cut off";
    }
    if (hasReader("webp")) {
        const QByteArray webp = encode(image, "webp", 90);
        QTest::newRow("webp cut in half") << webp.left(webp.size() / 2) << "damaged or cut off";
    }
    const QByteArray jpeg = jpegWithOrientation(image, 6);
    QTest::newRow("jpeg cut inside its EXIF") << jpeg.left(40) << "damaged or cut off";
}

void PictureCodecTest::refusals_name_their_reason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const PictureCodec::Decoded d = PictureCodec::decodeForScreen(bytes, QSize(100, 100));
    QVERIFY(d.image.isNull());
    QCOMPARE(PictureCodec::reasonText(d.refusal), reason);
    QCOMPARE(PictureCodec::refusalText(QStringLiteral("x.png"), d.refusal),
             QStringLiteral("\u201Cx.png\u201D was not loaded: %1.").arg(reason));
}

void PictureCodecTest::print_decode_is_exactly_the_size_asked_and_matches_a_full_decode_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::newRow("jpeg 5% narrower") << QByteArray("jpeg") << QSize(1200, 800) << QSize(1140, 800);
    QTest::newRow("jpeg same size") << QByteArray("jpeg") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("jpeg past the decoder's own eighth") << QByteArray("jpeg") << QSize(1600, 1600) << QSize(150, 170);
    QTest::newRow("jpeg squeezed one way only") << QByteArray("jpeg") << QSize(1000, 1000) << QSize(1000, 333);
    QTest::newRow("jpeg larger than its own size") << QByteArray("jpeg") << QSize(200, 100) << QSize(260, 130);
    QTest::newRow("png a third") << QByteArray("png") << QSize(900, 600) << QSize(300, 200);
}

void PictureCodecTest::print_decode_is_exactly_the_size_asked_and_matches_a_full_decode()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    const QByteArray bytes = encode(gradientPicture(source), format);
    const QImage scaled = PictureCodec::decodeAt(bytes, format, target);
    QCOMPARE(scaled.size(), target);
    QImage reference = QImage::fromData(bytes, format).convertToFormat(QImage::Format_RGB32)
                           .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QRgb p = scaled.pixel(x, y), q = reference.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    const double difference = sum / (3.0 * target.width() * target.height());
    QVERIFY2(difference < 3.0, qPrintable(QString::number(difference)));
    QVERIFY(qRed(scaled.pixel(target.width() / 6, target.height() / 6)) < 30); // the black corner stays
}

namespace {

// Rows as a sink receives them, stacked into an image to compare.
struct CollectedRows
{
    explicit CollectedRows(const QSize &size) : image(size, QImage::Format_RGB32) { image.fill(Qt::magenta); }
    bool take(const uchar *row)
    {
        if (rows < image.height())
            std::copy_n(row, image.bytesPerLine(), image.scanLine(rows));
        ++rows;
        return stopAfter < 0 || rows < stopAfter;
    }
    QImage image;
    int rows = 0;
    int stopAfter = -1;
};

} // namespace

void PictureCodecTest::streamed_print_decode_gives_the_rows_of_the_whole_one_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    // Heights past a few strips of the decoder, so strips go round between its threads.
    QTest::newRow("reduced both ways") << QSize(1600, 1100) << QSize(700, 450);
    QTest::newRow("narrower only") << QSize(1200, 900) << QSize(1140, 900);
    QTest::newRow("lower only") << QSize(1000, 1000) << QSize(1000, 333);
    QTest::newRow("its own size") << QSize(640, 700) << QSize(640, 700);
    QTest::newRow("the decoder's own half") << QSize(1200, 800) << QSize(600, 400);
    QTest::newRow("larger than its own size") << QSize(200, 100) << QSize(260, 130);
    QTest::newRow("one strip, cut short") << QSize(300, 90) << QSize(150, 45);
}

void PictureCodecTest::streamed_print_decode_gives_the_rows_of_the_whole_one()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    const QByteArray bytes = encode(gradientPicture(source), "jpeg");
    CollectedRows rows(target);
    QCOMPARE(PictureCodec::streamAt(bytes, "jpeg", target, [&rows](const uchar *row) { return rows.take(row); }),
             PictureCodec::Streamed::Done);
    QCOMPARE(rows.rows, target.height());
    QCOMPARE(rows.image, PictureCodec::decodeAt(bytes, "jpeg", target).convertToFormat(QImage::Format_RGB32));
}

void PictureCodecTest::streamed_print_decode_says_when_it_cannot_or_did_not_finish_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<int>("expected");
    const QByteArray jpeg = encode(gradientPicture(QSize(800, 900)), "jpeg");
    QTest::newRow("a picture to be turned") << jpegWithOrientation(quadrants(80, 60), 6) << QByteArray("jpeg") << -1
                                            << int(PictureCodec::Streamed::NotStreamable);
    QTest::newRow("not a JPEG") << encode(quadrants(80, 60), "png") << QByteArray("png") << -1
                                << int(PictureCodec::Streamed::NotStreamable);
    QTest::newRow("cut off") << jpeg.left(jpeg.size() / 2) << QByteArray("jpeg") << -1
                             << int(PictureCodec::Streamed::Failed);
    QTest::newRow("not a picture at all") << QByteArray("\xFF\xD8 no longer a JPEG") << QByteArray("jpeg") << -1
                                          << int(PictureCodec::Streamed::Failed);
    QTest::newRow("its receiver stops it") << jpeg << QByteArray("jpeg") << 10 << int(PictureCodec::Streamed::Failed);
}

void PictureCodecTest::streamed_print_decode_says_when_it_cannot_or_did_not_finish()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(int, stopAfter);
    QFETCH(int, expected);
    const QSize target(300, 310);
    CollectedRows rows(target);
    rows.stopAfter = stopAfter;
    QCOMPARE(int(PictureCodec::streamAt(bytes, format, target, [&rows](const uchar *row) { return rows.take(row); })),
             expected);
    if (stopAfter > 0)
        QCOMPARE(rows.rows, stopAfter); // nothing more once it said stop
    if (expected == int(PictureCodec::Streamed::NotStreamable))
        QCOMPARE(rows.rows, 0);
}

void PictureCodecTest::decodable_check_looks_at_the_bytes()
{
    const QByteArray jpeg = encode(quadrants(20, 20), "jpeg");
    QVERIFY(PictureCodec::canDecode(jpeg, "jpeg"));
    QVERIFY(!PictureCodec::canDecode(QByteArray("no longer a JPEG"), "jpeg"));
    QVERIFY(!PictureCodec::canDecode(jpeg, "png"));
    QVERIFY(!Picture().isDecodable());
    QVERIFY(Picture::fromImage(quadrants(4, 4)).isDecodable());
    QVERIFY(PictureCodec::decodeAt(QByteArray("no longer a JPEG"), "jpeg", QSize(10, 10)).isNull());
}

QTEST_GUILESS_MAIN(PictureCodecTest)
#include "tst_picturecodec.moc"
