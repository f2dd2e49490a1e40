// Decoding a picture straight to the size it is printed at.
#include "Picture.h"
#include "PictureAtSize.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

namespace {

QByteArray jpeg(const QSize &size, bool grey = false)
{
    QImage image = TestPictures::gradientPicture(size);
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    return TestPictures::encode(image, "jpeg");
}

QImage decodedByQt(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

QImage atSize(const QByteArray &jpeg, const QSize &size)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize full = reader.size();
    return pictureAtSize(Picture::fromEncoded(jpeg, "jpeg", full, QImage(8, 8, QImage::Format_RGB32)), size);
}

} // namespace

class PictureAtSizeTest : public QObject
{
    Q_OBJECT
private slots:
    void the_scaled_picture_matches_a_smooth_scaling_of_the_full_one_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("grey");
        QTest::newRow("5% narrower") << QSize(1200, 800) << QSize(1140, 800) << false;
        QTest::newRow("same size") << QSize(640, 480) << QSize(640, 480) << false;
        QTest::newRow("a third, both ways") << QSize(1200, 900) << QSize(400, 300) << false;
        QTest::newRow("past the decoder's own eighth") << QSize(1600, 1600) << QSize(150, 170) << false;
        QTest::newRow("squeezed one way only") << QSize(1000, 1000) << QSize(1000, 333) << false;
        QTest::newRow("narrowed only, strips of rows joined") << QSize(900, 301) << QSize(300, 301) << false;
        QTest::newRow("halved across, kept down") << QSize(1600, 400) << QSize(790, 400) << false;
        QTest::newRow("grey source") << QSize(800, 600) << QSize(555, 444) << true;
    }
    void the_scaled_picture_matches_a_smooth_scaling_of_the_full_one()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(bool, grey);
        const QByteArray bytes = jpeg(source, grey);
        const QImage scaled = atSize(bytes, target);
        QCOMPARE(scaled.size(), target);
        const QImage reference = decodedByQt(bytes).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(meanDifference(scaled, reference) < 3.0, qPrintable(QString::number(meanDifference(scaled, reference))));
        // The black corner stays in the top-left third.
        QVERIFY(qRed(scaled.pixel(target.width() / 6, target.height() / 6)) < 30);
        QVERIFY(qRed(scaled.pixel(target.width() - 2, 1)) > 100 || qBlue(scaled.pixel(target.width() - 2, 1)) > 100);
    }

    void damaged_bytes_give_no_picture_or_one_of_the_size_asked()
    {
        const QByteArray bytes = jpeg(QSize(200, 100));
        QVERIFY(atSize(QByteArray("not a jpeg at all"), QSize(10, 10)).isNull());
        const QImage cutShort = atSize(bytes.left(bytes.size() / 2), QSize(100, 50));
        QVERIFY(cutShort.isNull() || cutShort.size() == QSize(100, 50)); // the decoder fills in what is missing
    }
};

QTEST_MAIN(PictureAtSizeTest)
#include "PictureAtSizeTest.moc"
