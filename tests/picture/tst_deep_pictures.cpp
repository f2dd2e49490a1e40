// Pictures of 16 bits a channel, as scanners write them, past the size at
// which Qt's reader would hold them at 8 bytes a pixel: read, shown and
// printed within the pixel budget, their colours and corners where they belong.
#include "PictureCodec.h"
#include "TestPictures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Quadrants red, green / blue, white; the alpha, when asked, at half.
QByteArray made(const QString &folder, const QString &name, QSize size, bool alpha)
{
    const QString path = folder + QLatin1Char('/') + name;
    QStringList args{"-size", "2x2", "xc:red", "-fill", "lime", "-draw", "point 1,0", "-fill", "blue",
                     "-draw", "point 0,1", "-fill", "white", "-draw", "point 1,1",
                     "-scale", QStringLiteral("%1x%2!").arg(size.width()).arg(size.height())};
    if (alpha)
        args += QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"};
    args += QStringList{"-depth", "16"};
    if (name.endsWith(QLatin1String(".tif")))
        args += QStringList{"-compress", "lzw", path};
    else
        args += QStringList{"-define", "png:compression-level=1", (alpha ? "PNG64:" : "PNG48:") + path};
    if (QProcess::execute(QStringLiteral("convert"), args) != 0)
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString named(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

using TestPictures::mean;

class DeepPicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
            QSKIP("needs ImageMagick's convert to make the pictures");
    }

    void sixteen_bit_pictures_show_and_print_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("PNG RGB, 64 MP") << "rgb.png" << QSize(8000, 8000) << false;
        QTest::newRow("PNG RGBA, 61 MP") << "rgba.png" << QSize(9000, 6800) << true;
        QTest::newRow("TIFF RGB, 61 MP") << "rgb.tif" << QSize(6800, 9000) << false;
        QTest::newRow("TIFF RGBA, 61 MP") << "rgba.tif" << QSize(9000, 6800) << true;
        QTest::newRow("PNG RGB, small (Qt's own reader)") << "small.png" << QSize(640, 480) << false;
    }

    void sixteen_bit_pictures_show_and_print()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, alpha);
        QTemporaryDir dir;
        const QByteArray bytes = made(dir.path(), name, size, alpha);
        QVERIFY(!bytes.isEmpty());

        // Half-transparent areas lie on white.
        const auto shown = [alpha](QRgb c) {
            return alpha ? qRgb((qRed(c) + 255) / 2, (qGreen(c) + 255) / 2, (qBlue(c) + 255) / 2) : c;
        };
        const QList<QRgb> want{shown(qRgb(255, 0, 0)), shown(qRgb(0, 255, 0)), shown(qRgb(0, 0, 255)),
                               qRgb(255, 255, 255)};
        const auto verifyQuadrants = [&](const QImage &image) {
            const int w = image.width(), h = image.height(), sw = w / 4, sh = h / 4;
            const QList<QRgb> got{mean(image, QRect(sw / 2, sh / 2, sw, sh)),
                                  mean(image, QRect(w - sw - sw / 2, sh / 2, sw, sh)),
                                  mean(image, QRect(sw / 2, h - sh - sh / 2, sw, sh)),
                                  mean(image, QRect(w - sw - sw / 2, h - sh - sh / 2, sw, sh))};
            for (int i = 0; i < 4; ++i)
                QVERIFY2(near(got[i], want[i]), qPrintable(QStringLiteral("quadrant %1: %2, not %3")
                                                               .arg(i).arg(named(got[i]), named(want[i]))));
        };

        const PictureCodec::Decoded screen = PictureCodec::decodeForScreen(bytes, QSize(400, 300));
        QVERIFY2(!screen.image.isNull(), qPrintable(PictureCodec::reasonText(screen.refusal) + ": " + screen.detail));
        QCOMPARE(screen.refusal, PictureCodec::Refusal::None);
        QCOMPARE(screen.size, size);
        verifyQuadrants(screen.image);
        if (QTest::currentTestFailed())
            return;

        // The print's decode, at a cover's size in dots.
        const QSize print(size.width() / 5, size.height() / 5);
        const QImage printed = PictureCodec::decodeAt(bytes, screen.format, print);
        QCOMPARE(printed.size(), print);
        verifyQuadrants(printed);
    }

    // Every kind of PNG reads as Qt's own reader reads it.
    void every_kind_of_png_reads_as_qt_reads_it_data()
    {
        QTest::addColumn<QStringList>("options"); // convert's, before the output name
        QTest::addColumn<QString>("output");
        QTest::newRow("palette with transparency") << QStringList{"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"} << "PNG8:p.png";
        QTest::newRow("interlaced") << QStringList{"-interlace", "PNG"} << "PNG24:i.png";
        QTest::newRow("grey, 16 bits") << QStringList{"-colorspace", "gray", "-depth", "16"} << "PNG:g.png";
        QTest::newRow("grey with alpha, 8 bits")
            << QStringList{"-colorspace", "gray", "-alpha", "set", "-channel", "A", "-fx", "j/h", "+channel"}
            << "PNG:ga.png";
        QTest::newRow("RGBA, 16 bits, interlaced")
            << QStringList{"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-depth", "16", "-interlace",
                           "PNG"}
            << "PNG64:r.png";
    }

    void every_kind_of_png_reads_as_qt_reads_it()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QTemporaryDir dir;
        const QString path = dir.filePath(output.section(QLatin1Char(':'), 1));
        QCOMPARE(QProcess::execute(QStringLiteral("convert"),
                                   QStringList{"-size", "67x45", "gradient:red-blue"} + options
                                       + QStringList{output.section(QLatin1Char(':'), 0, 0) + ':' + path}),
                 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QImage qt = PictureCodec::flattened(QImage(path).convertToFormat(QImage::Format_ARGB32));
        QVERIFY(!qt.isNull());
        const QImage ours = PictureCodec::decodeAt(bytes, "png", qt.size());
        QCOMPARE(ours.size(), qt.size());
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                if (!near(ours.pixel(x, y), qt.pixel(x, y), 3)) // blending and rounding
                    QFAIL(qPrintable(QStringLiteral("at %1,%2: %3, Qt %4")
                                         .arg(x).arg(y).arg(named(ours.pixel(x, y)), named(qt.pixel(x, y)))));
    }
};

QTEST_MAIN(DeepPicturesTest)
#include "tst_deep_pictures.moc"
