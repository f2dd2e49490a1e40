#include "GdiPlus.h"
#include "ImageProbe.h"
#include "PictureBox.h"
#include "PictureLoader.h"
#include "cGdiPlus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Gdiplus;

namespace {

// Answers as scripted and records what the exporter asked of it.
class FakeLibrary : public Library
{
public:
    struct Save
    {
        QString file;
        QUuid clsid;
        bool hasParameters = false;
        uint32_t count = 0;
        QUuid guid;
        uint32_t numberOfValues = 0;
        uint32_t type = 0;
        int32_t value = 0;
    };

    GpStatus startupStatus = Ok;
    GpStatus sizeStatus = Ok;
    GpStatus encodersStatus = Ok;
    GpStatus bitmapStatus = Ok;
    GpStatus saveStatus = Ok;
    std::vector<ImageCodecInfo> codecs;
    QList<Save> saves;
    QList<uint32_t> shutdowns;

    static QUuid clsid(int n) { return QUuid(uint(0x1000 + n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

    void addCodec(const QString &extensions)
    {
        ImageCodecInfo info;
        info.Clsid = clsid(int(codecs.size()));
        info.FilenameExtension = extensions;
        codecs.push_back(info);
    }

    GpStatus GdiplusStartup(uint32_t *token, const GdiplusStartupInput &input) override
    {
        if (startupStatus != Ok)
            return startupStatus;
        startupVersion = input.GdiplusVersion;
        *token = 77;
        return Ok;
    }
    void GdiplusShutdown(uint32_t token) override { shutdowns.append(token); }
    GpStatus GdipGetImageEncodersSize(uint32_t *numEncoders, uint32_t *size) override
    {
        *numEncoders = uint32_t(codecs.size());
        *size = uint32_t(codecs.size() * 100);
        return sizeStatus;
    }
    GpStatus GdipGetImageEncoders(uint32_t numEncoders, uint32_t, ImageCodecInfo *encoders) override
    {
        if (encodersStatus != Ok)
            return encodersStatus;
        for (uint32_t i = 0; i < numEncoders; ++i)
            encoders[i] = codecs[i];
        return Ok;
    }
    GpStatus GdipCreateBitmapFromHBITMAP(const Picture &, uintptr_t, std::unique_ptr<GpBitmap> *bitmap) override
    {
        if (bitmapStatus != Ok)
            return bitmapStatus;
        *bitmap = std::make_unique<GpBitmap>();
        return Ok;
    }
    GpStatus GdipSaveImageToFile(const GpBitmap &, const std::u16string &filename, const QUuid &clsidEncoder,
                                 const EncoderParameters *parameters) override
    {
        Save save;
        save.file = QString::fromStdU16String(filename);
        save.clsid = clsidEncoder;
        if (parameters) {
            save.hasParameters = true;
            save.count = parameters->Count;
            save.guid = parameters->Parameter[0].Guid;
            save.numberOfValues = parameters->Parameter[0].NumberOfValues;
            save.type = parameters->Parameter[0].Type;
            save.value = *static_cast<const int32_t *>(parameters->Parameter[0].Value);
        }
        saves.append(save);
        return saveStatus;
    }

    uint32_t startupVersion = 0;
};

// A picture with gradients and edges, so every encoder has real work and a
// palette of two colours would show.
QImage testImage(int width = 123, int height = 77)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawEllipse(10, 10, width / 2, height / 2);
    return image;
}

} // namespace

class CGdiPlusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void encoder_table_maps_the_standard_patterns_data();
    void encoder_table_maps_the_standard_patterns();
    void extension_lists_are_split_as_listed_data();
    void extension_lists_are_split_as_listed();
    void file_extension_is_the_text_after_the_last_dot_data();
    void file_extension_is_the_text_after_the_last_dot();
    void error_strings_follow_the_status_table_data();
    void error_strings_follow_the_status_table();

    void every_jpeg_extension_gets_the_quality_and_no_other_does_data();
    void every_jpeg_extension_gets_the_quality_and_no_other_does();
    void saved_files_open_in_another_reader_with_their_format_and_size_data();
    void saved_files_open_in_another_reader_with_their_format_and_size();
    void gif_keeps_the_gradients_in_a_palette_of_256();
    void gif_keeps_transparent_pixels_transparent();
    void jpeg_quality_85_and_30_give_different_files();
    void saving_over_an_existing_file_replaces_it();

    void names_without_an_encoder_fail_without_an_event_data();
    void names_without_an_encoder_fail_without_an_event();
    void refused_saves_fail_with_the_error_event_data();
    void refused_saves_fail_with_the_error_event();
    void library_refusals_raise_the_error_event_data();
    void library_refusals_raise_the_error_event();
    void an_exporter_that_could_not_start_fails_quietly_data();
    void an_exporter_that_could_not_start_fails_quietly();
    void release_shuts_the_library_down_with_its_token();

private:
    QTemporaryDir m_dir;
    PictureBox m_picture;
};

void CGdiPlusTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture.setPicture(Picture::fromImage(testImage()));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty(), "ImageMagick's identify is needed");
}

void CGdiPlusTest::encoder_table_maps_the_standard_patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("index");
    QTest::newRow("*.BMP") << "*.BMP" << 0;
    QTest::newRow("*.DIB") << "*.DIB" << 0;
    QTest::newRow("*.RLE") << "*.RLE" << 0;
    QTest::newRow("*.JPG") << "*.JPG" << 1;
    QTest::newRow("*.JPEG") << "*.JPEG" << 1;
    QTest::newRow("*.JPE") << "*.JPE" << 1;
    QTest::newRow("*.JFIF") << "*.JFIF" << 1;
    QTest::newRow("*.GIF") << "*.GIF" << 2;
    QTest::newRow("*.TIF") << "*.TIF" << 3;
    QTest::newRow("*.TIFF") << "*.TIFF" << 3;
    QTest::newRow("*.PNG") << "*.PNG" << 4;
    QTest::newRow("lower case *.jpeg") << "*.jpeg" << 1;
    QTest::newRow("mixed case *.Png") << "*.Png" << 4;
    QTest::newRow("*.XYZ") << "*.XYZ" << -1;
    QTest::newRow("*. (no extension)") << "*." << -1;
    QTest::newRow("the whole list is no key") << "*.TIF;*.TIFF" << -1;
}

void CGdiPlusTest::encoder_table_maps_the_standard_patterns()
{
    QFETCH(QString, pattern);
    QFETCH(int, index);
    cGdiPlus gdip;
    QVERIFY(gdip.started());
    QCOMPARE(gdip.encoderCount(), 5);
    QCOMPARE(gdip.EncoderIndex(pattern), index);
}

void CGdiPlusTest::extension_lists_are_split_as_listed_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("index");
    // Encoders: 0 "*.A;*.B", 1 " *.C ", 2 "*.D; *.E", 3 "*.F;", 4 "*.A;*.G", 5 "  ".
    QTest::newRow("first of a list") << "*.A" << 0;
    QTest::newRow("a pattern listed twice keeps the first encoder") << "*.a" << 0;
    QTest::newRow("second of a list") << "*.B" << 0;
    QTest::newRow("a single pattern is trimmed") << "*.C" << 1;
    QTest::newRow("the last piece is trimmed") << "*.E" << 2;
    QTest::newRow("the first piece is kept as it is") << "*.D" << 2;
    QTest::newRow("a trailing separator adds nothing blank") << "*.F" << 3;
    QTest::newRow("after a shared pattern") << "*.G" << 4;
    QTest::newRow("untrimmed piece before a separator") << " *.E" << -1;
    QTest::newRow("blank list adds nothing") << "" << -1;
}

void CGdiPlusTest::extension_lists_are_split_as_listed()
{
    QFETCH(QString, pattern);
    QFETCH(int, index);
    FakeLibrary library;
    for (const char *list : {"*.A;*.B", " *.C ", "*.D; *.E", "*.F;", "*.A;*.G", "  "})
        library.addCodec(QString::fromLatin1(list));
    cGdiPlus gdip(library);
    QCOMPARE(library.startupVersion, 1u);
    QCOMPARE(gdip.EncoderIndex(pattern), index);
}

void CGdiPlusTest::file_extension_is_the_text_after_the_last_dot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg") << "/home/u/cover.jpeg" << "jpeg";
    QTest::newRow("several dots") << "/tmp/a.b.PNG" << "PNG";
    QTest::newRow("trailing dot") << "/tmp/cover." << "";
    QTest::newRow("no dot") << "/tmp/cover" << "";
    QTest::newRow("dot only in a folder name") << "/tmp/scans.d/cover" << "";
    QTest::newRow("dot only in a folder name, old separator") << "C:\\scans.d\\cover" << "";
    QTest::newRow("hidden file") << "/tmp/.png" << "png";
}

void CGdiPlusTest::file_extension_is_the_text_after_the_last_dot()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(cGdiPlus::FileExtension(name), extension);
}

void CGdiPlusTest::error_strings_follow_the_status_table_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Unknown GDI+ Error";
    QTest::newRow("1") << 1 << "Generic Error";
    QTest::newRow("2") << 2 << "Invalid Parameter";
    QTest::newRow("7") << 7 << "Win32 Error";
    QTest::newRow("10") << 10 << "File Not Found";
    QTest::newRow("12") << 12 << "Access Denied";
    QTest::newRow("13") << 13 << "Unknown Image Format";
    QTest::newRow("14") << 14 << "FontFamily Not Found";
    QTest::newRow("17") << 17 << "Unsupported Gdiplus Version";
    QTest::newRow("20") << 20 << "Property Not Supported";
    QTest::newRow("21") << 21 << "Unknown GDI+ Error";
    QTest::newRow("-1") << -1 << "Unknown GDI+ Error";
}

void CGdiPlusTest::error_strings_follow_the_status_table()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    cGdiPlus gdip;
    QCOMPARE(gdip.GdiErrorString(status), text);
}

void CGdiPlusTest::every_jpeg_extension_gets_the_quality_and_no_other_does_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<bool>("quality");
    QTest::newRow(".JPG") << "x.JPG" << 1 << true;
    QTest::newRow(".jpeg") << "x.jpeg" << 1 << true;
    QTest::newRow(".Jpe") << "x.Jpe" << 1 << true;
    QTest::newRow(".jfif") << "x.jfif" << 1 << true;
    QTest::newRow(".png") << "x.png" << 4 << false;
    QTest::newRow(".gif") << "x.gif" << 2 << false;
    QTest::newRow(".bmp") << "x.bmp" << 0 << false;
    QTest::newRow(".tif") << "x.tif" << 3 << false;
    QTest::newRow(".tiff") << "x.tiff" << 3 << false;
}

void CGdiPlusTest::every_jpeg_extension_gets_the_quality_and_no_other_does()
{
    QFETCH(QString, name);
    QFETCH(int, encoder);
    QFETCH(bool, quality);
    FakeLibrary library;
    for (const char *list : {"*.BMP;*.DIB;*.RLE", "*.JPG;*.JPEG;*.JPE;*.JFIF", "*.GIF", "*.TIF;*.TIFF", "*.PNG"})
        library.addCodec(QString::fromLatin1(list));
    cGdiPlus gdip(library);
    QVERIFY(gdip.PictureBoxToFile(m_picture, name, 85));
    QCOMPARE(library.saves.size(), 1);
    const FakeLibrary::Save &save = library.saves.first();
    QCOMPARE(save.file, name);
    QCOMPARE(save.clsid, FakeLibrary::clsid(encoder));
    QCOMPARE(save.hasParameters, quality);
    if (quality) {
        QCOMPARE(save.count, 1u);
        QCOMPARE(save.guid, QUuid::fromString(QLatin1String("{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}")));
        QCOMPARE(save.numberOfValues, 1u);
        QCOMPARE(save.type, 4u);
        QCOMPARE(save.value, 85);
    }
}

void CGdiPlusTest::saved_files_open_in_another_reader_with_their_format_and_size_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::newRow(".bmp") << "a.bmp" << "BMP";
    QTest::newRow(".BMP") << "b.BMP" << "BMP";
    QTest::newRow(".dib") << "c.dib" << "BMP";
    QTest::newRow(".JPG") << "d.JPG" << "JPEG";
    QTest::newRow(".jpeg") << "e.jpeg" << "JPEG";
    QTest::newRow(".Jpe") << "f.Jpe" << "JPEG";
    QTest::newRow(".gif") << "g.gif" << "GIF";
    QTest::newRow(".png") << "h.png" << "PNG";
    QTest::newRow(".tif") << "i.tif" << "TIFF";
    QTest::newRow(".TIFF") << "j.TIFF" << "TIFF";
    // A picture loaded from a file is saved from its full resolution.
    QTest::newRow("loaded JPEG to .png") << "loaded:k.png" << "PNG";
}

void CGdiPlusTest::saved_files_open_in_another_reader_with_their_format_and_size()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    PictureBox box;
    QSize size(123, 77);
    if (name.startsWith(QLatin1String("loaded:"))) {
        name = name.mid(7);
        size = QSize(2100, 1500); // larger than the screen copy
        const QString source = m_dir.filePath(QStringLiteral("source.jpg"));
        QVERIFY(testImage(size.width(), size.height()).save(source, "JPEG", 90));
        box.setPicture(LoadPicture(source));
        QVERIFY(box.picture().screenImage().width() < size.width());
    } else {
        box.setPicture(m_picture.picture());
    }
    cGdiPlus gdip;
    QSignalSpy errors(&gdip, &cGdiPlus::Error);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(name);
    QVERIFY(gdip.PictureBoxToFile(box, file, 85));
    QCOMPARE(errors.count(), 0);
    const ImageProbe probe = ImageProbe::of(file);
    QCOMPARE(probe.format, format);
    QCOMPARE(probe.size, size);
    // Nothing but the file itself is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
}

// Mean difference, per channel, between the averages of Block x Block squares
// of two pictures of one size.
double blockAverageError(const QImage &a, const QImage &b, int block)
{
    double error = 0;
    int blocks = 0;
    for (int by = 0; by + block <= a.height(); by += block)
        for (int bx = 0; bx + block <= a.width(); bx += block) {
            int sum[2][3] = {};
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    sum[0][0] += qRed(p); sum[0][1] += qGreen(p); sum[0][2] += qBlue(p);
                    sum[1][0] += qRed(q); sum[1][1] += qGreen(q); sum[1][2] += qBlue(q);
                }
            for (int c = 0; c < 3; ++c)
                error += std::abs(sum[0][c] - sum[1][c]) / double(block * block);
            ++blocks;
        }
    return error / (3.0 * blocks);
}

void CGdiPlusTest::gif_keeps_the_gradients_in_a_palette_of_256()
{
    cGdiPlus gdip;
    const QString file = m_dir.filePath(QStringLiteral("palette.gif"));
    QVERIFY(gdip.PictureBoxToFile(m_picture, file, 85));
    const ImageProbe probe = ImageProbe::of(file);
    QCOMPARE(probe.format, QStringLiteral("GIF"));
    QVERIFY2(probe.colours > 128 && probe.colours <= 256, qPrintable(QString::number(probe.colours)));
    // Close to the original everywhere once the dither is averaged out over
    // small blocks: a good palette, not a fixed one.
    const double mean = blockAverageError(testImage(), QImage(file).convertToFormat(QImage::Format_RGB32), 4);
    QVERIFY2(mean < 4.0, qPrintable(QString::number(mean)));

    // What a dither promises: a smooth ramp of 65536 colours, which no 256
    // can hold, comes back without bands. Each pixel is off by up to half a
    // palette step, yet the colour of any small area is kept, because each
    // pixel's error is carried to its neighbours. Mapping each pixel to its
    // nearest colour alone leaves the areas off by about a quarter step.
    QImage ramp(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x, y, 255 - (x + y) / 2));
    PictureBox box;
    box.setPicture(Picture::fromImage(ramp));
    const QString rampFile = m_dir.filePath(QStringLiteral("ramp.gif"));
    QVERIFY(gdip.PictureBoxToFile(box, rampFile, 85));
    const QImage back = QImage(rampFile).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(back.size(), ramp.size());
    const double pixelError = blockAverageError(ramp, back, 1);
    const double areaError = blockAverageError(ramp, back, 8);
    qInfo("ramp: %.2f per pixel, %.2f per 8 x 8 area", pixelError, areaError);
    QVERIFY2(pixelError > 1.0, qPrintable(QString::number(pixelError))); // the palette really is too small
    QVERIFY2(areaError < 0.35 * pixelError, qPrintable(QStringLiteral("%1 of %2").arg(areaError).arg(pixelError)));
}

void CGdiPlusTest::gif_keeps_transparent_pixels_transparent()
{
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, 30, 40, QColor(20, 120, 220));
    PictureBox box;
    box.setPicture(Picture::fromImage(image));
    cGdiPlus gdip;
    const QString file = m_dir.filePath(QStringLiteral("transparent.gif"));
    QVERIFY(gdip.PictureBoxToFile(box, file, 85));
    QCOMPARE(ImageProbe::of(file).format, QStringLiteral("GIF"));
    const QImage back = QImage(file).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(back.pixel(45, 20)), 0);
    QCOMPARE(back.pixel(10, 20), qRgb(20, 120, 220));
}

void CGdiPlusTest::jpeg_quality_85_and_30_give_different_files()
{
    cGdiPlus gdip;
    const QString high = m_dir.filePath(QStringLiteral("q85.jpg"));
    const QString low = m_dir.filePath(QStringLiteral("q30.jpg"));
    QVERIFY(gdip.PictureBoxToFile(m_picture, high, 85));
    QVERIFY(gdip.PictureBoxToFile(m_picture, low, 30));
    QVERIFY(QFileInfo(high).size() > QFileInfo(low).size());
    QCOMPARE(ImageProbe::of(high).quality, 85);
    QCOMPARE(ImageProbe::of(low).quality, 30);
}

void CGdiPlusTest::saving_over_an_existing_file_replaces_it()
{
    const QString file = m_dir.filePath(QStringLiteral("existing.png"));
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's old file");
    }
    cGdiPlus gdip;
    QVERIFY(gdip.PictureBoxToFile(m_picture, file, 85));
    QCOMPARE(ImageProbe::of(file).format, QStringLiteral("PNG"));
}

void CGdiPlusTest::names_without_an_encoder_fail_without_an_event_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown extension") << "cover.xyz";
    QTest::newRow("no extension") << "cover";
    QTest::newRow("trailing dot") << "cover.";
    QTest::newRow("dot only in a folder name") << "scans.d/cover";
    QTest::newRow("extension of a format nobody lists") << "cover.webp";
}

void CGdiPlusTest::names_without_an_encoder_fail_without_an_event()
{
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("scans.d")));
    const QString file = m_dir.filePath(name);
    cGdiPlus gdip;
    QSignalSpy errors(&gdip, &cGdiPlus::Error);
    QVERIFY(!gdip.PictureBoxToFile(m_picture, file, 85));
    QCOMPARE(errors.count(), 0);
    QVERIFY(!QFileInfo::exists(file));
}

void CGdiPlusTest::refused_saves_fail_with_the_error_event_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("emptyPicture");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty picture") << "empty.png" << true << 2 << "Invalid Parameter";
    QTest::newRow("empty picture as jpeg") << "empty.jpg" << true << 2 << "Invalid Parameter";
    QTest::newRow("missing folder") << "no-such-folder/cover.png" << false << 10 << "File Not Found";
    QTest::newRow("name of a folder") << "a-folder.png" << false << 1 << "Generic Error";
}

void CGdiPlusTest::refused_saves_fail_with_the_error_event()
{
    QFETCH(QString, name);
    QFETCH(bool, emptyPicture);
    QFETCH(int, status);
    QFETCH(QString, text);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a-folder.png")));
    PictureBox empty;
    cGdiPlus gdip;
    QSignalSpy errors(&gdip, &cGdiPlus::Error);
    const QString file = m_dir.filePath(name);
    QVERIFY(!gdip.PictureBoxToFile(emptyPicture ? empty : m_picture, file, 85));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), status);
    QCOMPARE(errors.first().at(1).toString(), text);
    QVERIFY(!QFileInfo(file).isFile());
}

void CGdiPlusTest::library_refusals_raise_the_error_event_data()
{
    QTest::addColumn<int>("bitmapStatus");
    QTest::addColumn<int>("saveStatus");
    QTest::addColumn<int>("raised");
    QTest::addColumn<int>("saves");
    QTest::newRow("bitmap refused") << 3 << 0 << 3 << 0;
    QTest::newRow("save refused: disk full") << 0 << 7 << 7 << 1;
    QTest::newRow("save refused: access denied") << 0 << 12 << 12 << 1;
}

void CGdiPlusTest::library_refusals_raise_the_error_event()
{
    QFETCH(int, bitmapStatus);
    QFETCH(int, saveStatus);
    QFETCH(int, raised);
    QFETCH(int, saves);
    FakeLibrary library;
    library.addCodec(QStringLiteral("*.PNG"));
    library.bitmapStatus = bitmapStatus;
    library.saveStatus = saveStatus;
    cGdiPlus gdip(library);
    QSignalSpy errors(&gdip, &cGdiPlus::Error);
    QVERIFY(!gdip.PictureBoxToFile(m_picture, QStringLiteral("x.png"), 85));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), raised);
    QCOMPARE(errors.first().at(1).toString(), gdip.GdiErrorString(raised));
    QCOMPARE(library.saves.size(), saves);
}

void CGdiPlusTest::an_exporter_that_could_not_start_fails_quietly_data()
{
    QTest::addColumn<int>("startup");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("encoders");
    QTest::addColumn<bool>("started");
    QTest::newRow("start-up refused") << 17 << 0 << 0 << false;
    QTest::newRow("encoder count refused") << 0 << 1 << 0 << true;
    QTest::newRow("encoder list refused") << 0 << 0 << 5 << true;
}

void CGdiPlusTest::an_exporter_that_could_not_start_fails_quietly()
{
    QFETCH(int, startup);
    QFETCH(int, size);
    QFETCH(int, encoders);
    QFETCH(bool, started);
    FakeLibrary library;
    library.addCodec(QStringLiteral("*.PNG"));
    library.startupStatus = startup;
    library.sizeStatus = size;
    library.encodersStatus = encoders;
    {
        cGdiPlus gdip(library);
        QCOMPARE(gdip.started(), started);
        QCOMPARE(gdip.EncoderIndex(QStringLiteral("*.PNG")), -1);
        QSignalSpy errors(&gdip, &cGdiPlus::Error);
        QVERIFY(!gdip.PictureBoxToFile(m_picture, QStringLiteral("x.png"), 85));
        QCOMPARE(errors.count(), 0);
        QVERIFY(library.saves.isEmpty());
    }
    QCOMPARE(library.shutdowns.size(), started ? 1 : 0);
}

void CGdiPlusTest::release_shuts_the_library_down_with_its_token()
{
    FakeLibrary library;
    library.addCodec(QStringLiteral("*.PNG"));
    {
        cGdiPlus gdip(library);
        QVERIFY(library.shutdowns.isEmpty());
    }
    QCOMPARE(library.shutdowns, QList<uint32_t>{77});
}

QTEST_MAIN(CGdiPlusTest)
#include "tst_cgdiplus.moc"
