#include "PictureAtSize.h"

#include "Picture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct JpegErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Rows decoded at a time: a strip is narrowed before the next is read, so
// the picture at the decoder's size never exists whole.
constexpr int StripRows = 64;

// A JPEG at the given size: libjpeg-turbo decodes it at the largest power-of-
// two reduction (1/2, 1/4, 1/8) that keeps at least the target size, strip
// by strip, each strip narrowed to the target width by Qt's smooth scaling
// as it comes; the narrowed picture is then brought to the target height the
// same way. Null when this decoder cannot read it (the caller tries Qt's).
QImage decodeJpegAtSize(const QByteArray &bytes, const QSize &target)
{
    if (bytes.isEmpty() || target.isEmpty())
        return {};
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<JpegErrors *>(i->err)->jump, 1); };
    errors.pub.emit_message = [](j_common_ptr, int) {};
    // Whatever must be released after a jump lives outside the jump's reach.
    QImage narrowed;
    QImage strip;
    std::vector<JSAMPROW> rows;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
        || (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)
        || int(info.image_width) < target.width() || int(info.image_height) < target.height()) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB; // QImage's RGB32
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        if (int((info.image_width + denom - 1) / denom) >= target.width()
            && int((info.image_height + denom - 1) / denom) >= target.height()) {
            info.scale_denom = denom;
            break;
        }
    }
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const bool narrow = width != target.width();
    narrowed = QImage(target.width(), height, QImage::Format_RGB32);
    strip = narrow ? QImage(width, StripRows, QImage::Format_RGB32) : QImage();
    if (narrowed.isNull() || (narrow && strip.isNull())) {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return {};
    }
    rows.resize(StripRows);
    while (int(info.output_scanline) < height) {
        const int first = int(info.output_scanline);
        const int count = std::min(StripRows, height - first);
        QImage &into = narrow ? strip : narrowed;
        for (int i = 0; i < count; ++i)
            rows[size_t(i)] = into.scanLine(narrow ? i : first + i);
        int read = 0;
        while (read < count)
            read += int(jpeg_read_scanlines(&info, rows.data() + read, JDIMENSION(count - read)));
        if (narrow) {
            // Rows are independent when only the width changes: strips join without a seam.
            const QImage piece = (count == StripRows ? strip : strip.copy(0, 0, width, count))
                                     .scaled(target.width(), count, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            for (int i = 0; i < count; ++i)
                std::copy_n(piece.constScanLine(i), piece.bytesPerLine(), narrowed.scanLine(first + i));
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    strip = QImage();
    if (height == target.height())
        return narrowed;
    return narrowed.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage pictureAtSize(const Picture &picture, const QSize &size)
{
    const QByteArray bytes = picture.encoded();
    if (bytes.isEmpty()) {
        const QImage full = picture.fullImage();
        if (full.isNull() || full.size() == size)
            return full;
        return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (picture.format() == "jpeg") {
        QImage decoded = decodeJpegAtSize(bytes, size);
        if (!decoded.isNull())
            return decoded;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format());
    reader.setAutoTransform(false); // as on screen
    reader.setAllocationLimit(1024);
    if (size != picture.size())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool pictureLooksDecodable(const Picture &picture)
{
    const QByteArray bytes = picture.encoded();
    if (bytes.isEmpty())
        return true; // held as pixels
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format());
    return reader.canRead();
}
