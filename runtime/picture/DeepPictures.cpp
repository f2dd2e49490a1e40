#include "DeepPictures.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstring>
#include <mutex>

namespace DeepPictures {

namespace {

struct PngSource
{
    const QByteArray *bytes;
    qsizetype at = 0;
    QString error;
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (source->at + qsizetype(length) > source->bytes->size())
        png_error(png, "truncated file");
    std::memcpy(out, source->bytes->constData() + source->at, length);
    source->at += qsizetype(length);
}

void pngError(png_structp png, png_const_charp message)
{
    static_cast<PngSource *>(png_get_error_ptr(png))->error = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// libtiff reads from memory through these.
struct TiffSource
{
    const QByteArray *bytes;
    toff_t at = 0;
};

tsize_t tiffRead(thandle_t h, tdata_t out, tsize_t size)
{
    auto *s = static_cast<TiffSource *>(h);
    const toff_t left = toff_t(s->bytes->size()) > s->at ? toff_t(s->bytes->size()) - s->at : 0;
    const toff_t n = std::min<toff_t>(left, toff_t(size));
    std::memcpy(out, s->bytes->constData() + s->at, n);
    s->at += n;
    return tsize_t(n);
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto *s = static_cast<TiffSource *>(h);
    const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? toff_t(s->bytes->size()) : 0;
    s->at = base + offset;
    return s->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return toff_t(static_cast<TiffSource *>(h)->bytes->size()); }
int tiffMap(thandle_t, tdata_t *, toff_t *) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

} // namespace

bool isDeepPng(const QByteArray &bytes)
{
    // The header chunk comes first: its bit depth is byte 24.
    return bytes.size() > 25 && bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.mid(12, 4) == "IHDR"
           && uchar(bytes[24]) == 16;
}

bool isDeepTiff(const QByteArray &bytes)
{
    quietLibraries();
    TiffSource source{&bytes};
    TIFF *tiff = TIFFClientOpen("picture", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                tiffMap, tiffUnmap);
    if (!tiff)
        return false;
    uint16_t bits = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(tiff);
    return bits == 16;
}

namespace {

// No object with a destructor lives in this frame: an error jumps back to its start.
bool readPngInto(PngSource &source, QImage *image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    if (!png) {
        source.error = QStringLiteral("out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    // Down to 8 bits a channel as the rows are read; every kind to B, G, R, A bytes.
    png_set_scale_16(png);
    png_set_expand(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image->isNull())
        png_error(png, "out of memory");
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, image->scanLine(int(y)), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

QImage readPng(const QByteArray &bytes, QString *why)
{
    PngSource source{&bytes};
    QImage image;
    if (!readPngInto(source, &image)) {
        *why = source.error;
        return {};
    }
    return image;
}

QImage readTiff(const QByteArray &bytes, QString *why)
{
    quietLibraries();
    TiffSource source{&bytes};
    TIFF *tiff = TIFFClientOpen("picture", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                tiffMap, tiffUnmap);
    if (!tiff) {
        *why = QStringLiteral("not a readable TIFF");
        return {};
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 0;
    uint16_t extra = 0;
    uint16_t *extraTypes = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    char message[1024] = {};
    if (width == 0 || height == 0 || !TIFFRGBAImageOK(tiff, message)) {
        TIFFClose(tiff);
        *why = message[0] ? QString::fromUtf8(message) : QStringLiteral("no picture size");
        return {};
    }
    // libtiff gives R, G, B, A bytes at 8 bits a channel, whatever the file
    // holds, the colours multiplied by the alpha.
    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        TIFFClose(tiff);
        *why = QStringLiteral("out of memory");
        return {};
    }
    static_assert(sizeof(uint32_t) == 4);
    const bool ok = TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t *>(image.bits()),
                                              ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    if (!ok) {
        *why = QStringLiteral("damaged or cut off");
        return {};
    }
    // Same bytes a pixel: converted in place, without a second buffer.
    image.convertTo(extra > 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
    });
}

} // namespace DeepPictures
