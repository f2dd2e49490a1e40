#include "PictureFiles.h"
#include "PictureLoader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>


class PictureLoaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void loads_pictures_by_content_data();
    void loads_pictures_by_content();
    void refuses_anything_but_a_whole_picture_data();
    void refuses_anything_but_a_whole_picture();
    void refuses_a_fifo_without_waiting_for_a_writer();
    void a_check_by_header_refuses_what_a_load_refuses_data();
    void a_check_by_header_refuses_what_a_load_refuses();
    void a_load_stops_when_asked();
    void large_jpeg_keeps_its_bytes_and_a_reduced_screen_copy();
    void screen_copy_still_covers_the_slot();
    void cmyk_jpeg_shows_its_colours();

private:
    QString file(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

void PictureLoaderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString PictureLoaderTest::file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    PictureFiles::write(path, bytes);
    return path;
}

void PictureLoaderTest::loads_pictures_by_content_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");

    QTest::newRow("baseline jpeg") << PictureFiles::jpeg(320, 200) << QByteArray("jpeg") << QSize(320, 200);
    QTest::newRow("progressive jpeg") << PictureFiles::jpeg(321, 199, 80, true) << QByteArray("jpeg") << QSize(321, 199);
    QTest::newRow("grey jpeg") << PictureFiles::grayJpeg(64, 48) << QByteArray("jpeg") << QSize(64, 48);
    QTest::newRow("cmyk jpeg") << PictureFiles::cmykJpeg(40, 30) << QByteArray("jpeg") << QSize(40, 30);
    QByteArray stray = PictureFiles::jpeg(100, 80);
    stray.insert(stray.size() - 2, "\x12\x34\x56", 3); // stray bytes before the end marker, as some cameras write
    QTest::newRow("jpeg with stray bytes before its end") << stray << QByteArray("jpeg") << QSize(100, 80);
    QTest::newRow("gif") << PictureFiles::gif(30, 20) << QByteArray("gif") << QSize(30, 20);
    QTest::newRow("24-bit bmp") << PictureFiles::bmp(33, 17) << QByteArray("bmp") << QSize(33, 17);
    QTest::newRow("run-length bmp") << PictureFiles::rleBmp(300, 40) << QByteArray("bmp") << QSize(300, 40);
    QTest::newRow("png") << PictureFiles::png(40, 30) << QByteArray("png") << QSize(40, 30);
    QTest::newRow("progressive jpeg of 100 scans")
        << PictureFiles::manyScanJpeg(64, 48, 100) << QByteArray("jpeg") << QSize(64, 48);
}

// A picture checked by its header and markers only (to print, not to show)
// is refused for what can be known without decoding, as a load refuses it,
// and keeps its bytes and size without a screen copy.
void PictureLoaderTest::a_check_by_header_refuses_what_a_load_refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");       // as shown; empty when refused
    QTest::addColumn<QString>("reason");

    const QByteArray jpeg = PictureFiles::jpeg(320, 200);
    QTest::newRow("jpeg") << jpeg << QSize(320, 200) << "";
    QTest::newRow("progressive jpeg of 100 scans") << PictureFiles::manyScanJpeg(48, 32, 100) << QSize(48, 32) << "";
    QTest::newRow("progressive jpeg of 101 scans")
        << PictureFiles::manyScanJpeg(48, 32, 101) << QSize() << "a progressive JPEG of more than 100 scans";
    QTest::newRow("jpeg cut in half") << jpeg.left(jpeg.size() / 2) << QSize() << "damaged or cut off";
    QTest::newRow("jpeg claiming 20000 x 20000") << PictureFiles::hugeJpegHeader(20000, 20000) << QSize()
                                                 << "larger than 120 megapixels";
    QTest::newRow("run-length bmp") << PictureFiles::rleBmp(300, 40) << QSize(300, 40) << "";
    QTest::newRow("run-length bmp whose data ends at row 10 of 40")
        << PictureFiles::rleBmp(300, 40, 10) << QSize() << "damaged or cut off";
    QTest::newRow("gif") << PictureFiles::gif(30, 20) << QSize(30, 20) << "";
    QTest::newRow("png") << PictureFiles::png(40, 30) << QSize(40, 30) << "";
    QTest::newRow("text") << QByteArray("just some words\n") << QSize() << "not a picture";
}

void PictureLoaderTest::a_check_by_header_refuses_what_a_load_refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QString, reason);
    const QString path = file(QStringLiteral("checked %1.jpg").arg(QTest::currentDataTag()), bytes);
    PictureCodec::Refusal checked = PictureCodec::Refusal::None;
    const Picture p = CheckPicture(path, &checked);
    QCOMPARE(PictureCodec::reasonText(checked), reason);
    PictureCodec::Refusal loaded = PictureCodec::Refusal::None;
    const Picture q = LoadPicture(path, QSize(369, 283), &loaded);
    QCOMPARE(PictureCodec::reasonText(loaded), reason);
    QCOMPARE(p.isNull(), reason.size() > 0);
    if (p.isNull())
        return;
    QCOMPARE(p.size(), size);
    QCOMPARE(p.size(), q.size());
    QCOMPARE(p.encoded(), bytes);
    QVERIFY(p.screenImage().isNull()); // nothing decoded
    QCOMPARE(p.fullImage().size(), size);
}

void PictureLoaderTest::a_load_stops_when_asked()
{
    const QString path = file(QStringLiteral("stopped.jpg"), PictureFiles::jpeg(800, 600));
    const std::atomic<bool> stop{true};
    PictureCodec::Refusal why = PictureCodec::Refusal::None;
    QVERIFY(LoadPicture(path, QSize(369, 283), &why, &stop).isNull());
    QCOMPARE(why, PictureCodec::Refusal::Stopped);
}

void PictureLoaderTest::loads_pictures_by_content()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    // Named .jpg whatever it holds: the content decides.
    const QString path = file(QStringLiteral("good %1.jpg").arg(QTest::currentDataTag()), bytes);
    QString error;
    const Picture p = LoadPicture(path, QSize(369, 283), &error);
    QVERIFY2(!p.isNull(), qPrintable(error));
    QCOMPARE(p.format(), format);
    QCOMPARE(p.size(), size);
    QCOMPARE(p.encoded(), bytes);
    QCOMPARE(p.screenImage().size(), size); // small pictures are kept as they are
    QCOMPARE(p.fullImage().size(), size);
}

void PictureLoaderTest::refuses_anything_but_a_whole_picture_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray jpeg = PictureFiles::jpeg(400, 300);
    const QByteArray gif = PictureFiles::gif(60, 40);
    const QByteArray bmp = PictureFiles::bmp(60, 40);
    const QByteArray rle = PictureFiles::rleBmp(600, 40);
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("text") << QByteArray("just some words\n");
    QTest::newRow("jpeg cut in half") << jpeg.left(jpeg.size() / 2);
    QTest::newRow("jpeg without its last bytes") << jpeg.left(jpeg.size() - 40);
    QTest::newRow("jpeg header only") << jpeg.left(700);
    QByteArray damaged = jpeg;
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = char(0xFF); // a run of fill bytes breaks the coded data
    damaged[damaged.size() / 2 + 64] = char(0xD9);
    QTest::newRow("jpeg with an end marker in its middle") << damaged;
    QTest::newRow("jpeg signature then noise") << QByteArray("\xFF\xD8\xFF") + QByteArray(5000, '\x55');
    QTest::newRow("gif cut short") << gif.left(gif.size() - 10);
    QTest::newRow("gif header only") << gif.left(13);
    QTest::newRow("gif without a picture") << gif.left(19) + QByteArray(";");
    QTest::newRow("bmp cut short") << bmp.left(bmp.size() - 100);
    QTest::newRow("run-length bmp cut short") << rle.left(rle.size() - 30);
    QTest::newRow("bmp header only") << bmp.left(20);
    QTest::newRow("jpeg claiming 60000 x 60000") << PictureFiles::hugeJpegHeader(60000, 60000);
    QTest::newRow("bmp claiming 60000 x 60000") << PictureFiles::hugeBmpHeader(60000, 60000);
    QTest::newRow("bmp claiming 60000 x -60000") << PictureFiles::hugeBmpHeader(60000, -60000);
    QTest::newRow("gif claiming 60000 x 60000") << PictureFiles::hugeGifHeader(60000, 60000);
    QTest::newRow("jpeg claiming 20000 x 20000") << PictureFiles::hugeJpegHeader(20000, 20000);
}

void PictureLoaderTest::refuses_anything_but_a_whole_picture()
{
    QFETCH(QByteArray, bytes);
    const QString path = file(QStringLiteral("bad %1.jpg").arg(QTest::currentDataTag()), bytes);
    QString error;
    const Picture p = LoadPicture(path, QSize(369, 283), &error);
    QVERIFY(p.isNull());
    QVERIFY(!error.isEmpty());
}

void PictureLoaderTest::refuses_a_fifo_without_waiting_for_a_writer()
{
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.jpg"));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    QVERIFY(LoadPicture(fifo).isNull());
    QVERIFY(LoadPicture(m_dir.filePath(QStringLiteral("missing.jpg"))).isNull());
    QVERIFY(LoadPicture(m_dir.path()).isNull());
}

void PictureLoaderTest::large_jpeg_keeps_its_bytes_and_a_reduced_screen_copy()
{
    const QByteArray bytes = PictureFiles::jpeg(4000, 3000);
    const QString path = file(QStringLiteral("large.jpg"), bytes);
    const Picture p = LoadPicture(path, QSize(369, 283));
    QVERIFY(!p.isNull());
    QCOMPARE(p.size(), QSize(4000, 3000));
    QCOMPARE(p.encoded().size(), bytes.size());
    // One eighth covers the slot, so that is all that is decoded and kept.
    QCOMPARE(p.screenImage().size(), QSize(500, 375));
    QVERIFY(p.screenImage().sizeInBytes() < 1 << 20);
    QCOMPARE(p.fullImage().size(), QSize(4000, 3000));
}

void PictureLoaderTest::screen_copy_still_covers_the_slot()
{
    // 2000 x 1500 at one eighth would be 250 x 188, smaller than the slot.
    const QString jpeg = file(QStringLiteral("mid.jpg"), PictureFiles::jpeg(2000, 1500));
    const QImage s = LoadPicture(jpeg, QSize(369, 283)).screenImage();
    QVERIFY(s.width() >= 369 && s.height() >= 283);
    QVERIFY(s.width() < 2000);
    // A wide panorama keeps enough height.
    const QImage wide = LoadPicture(file(QStringLiteral("wide.jpg"), PictureFiles::jpeg(6000, 400)),
                                    QSize(369, 283)).screenImage();
    QVERIFY(wide.height() >= 283);
    // BMPs are decoded whole, then brought down to what the slot needs.
    const QImage b = LoadPicture(file(QStringLiteral("big.bmp"), PictureFiles::bmp(1600, 1200)),
                                 QSize(369, 283)).screenImage();
    QVERIFY(b.width() >= 369 && b.height() >= 283);
    QVERIFY(b.width() < 800);
}

void PictureLoaderTest::cmyk_jpeg_shows_its_colours()
{
    const Picture p = LoadPicture(file(QStringLiteral("cmyk.jpg"), PictureFiles::cmykJpeg(40, 30)));
    QVERIFY(!p.isNull());
    const QColor left = p.screenImage().pixelColor(5, 15);
    const QColor right = p.screenImage().pixelColor(35, 15);
    // Full cyan ink shows as cyan, full yellow ink as yellow.
    QVERIFY2(left.red() < 40 && left.green() > 200 && left.blue() > 200, qPrintable(left.name()));
    QVERIFY2(right.red() > 200 && right.green() > 200 && right.blue() < 40, qPrintable(right.name()));
}

QTEST_GUILESS_MAIN(PictureLoaderTest)
#include "tst_pictureloader.moc"
