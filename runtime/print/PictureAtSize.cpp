#include "PictureAtSize.h"

#include "Picture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct JpegErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Rows decoded at a time: a strip is narrowed and folded into the result
// before the next is read, so the picture at the decoder's size never
// exists whole, nor does the narrowed one.
constexpr int StripRows = 128;

// Brings rows of the target width down to the target height as they come:
// each result row is the average of the rows it covers, partial rows
// weighted by how much of them it covers (the box filter of a smooth
// downscale). Whole rows at a time, so the compiler vectorises it.
class RowFolder
{
public:
    RowFolder(QImage &result, int sourceRows)
        : m_result(result)
        , m_scale(double(sourceRows) / result.height())
        , m_end(m_scale)
        , m_sum(size_t(result.width()) * 4, 0.f)
    {
    }

    void add(const uchar *row)
    {
        const size_t n = m_sum.size();
        double start = m_row, end = m_row + 1.0;
        ++m_row;
        while (start < end && m_out < m_result.height()) {
            const double stop = std::min(end, m_end);
            const float weight = float((stop - start) / m_scale);
            float *sum = m_sum.data();
            for (size_t i = 0; i < n; ++i)
                sum[i] += weight * float(row[i]);
            start = stop;
            if (stop >= m_end - 1e-9)
                flushRow();
        }
    }

    void finish()
    {
        if (m_out < m_result.height()) // rounding left the last row open
            flushRow();
    }

private:
    void flushRow()
    {
        uchar *out = m_result.scanLine(m_out);
        float *sum = m_sum.data();
        for (size_t i = 0; i < m_sum.size(); ++i) {
            out[i] = uchar(std::clamp(sum[i] + 0.5f, 0.f, 255.f));
            sum[i] = 0.f;
        }
        ++m_out;
        m_end = (m_out + 1) * m_scale;
    }

    QImage &m_result;
    const double m_scale;
    double m_end;
    std::vector<float> m_sum;
    int m_row = 0;
    int m_out = 0;
};

// A JPEG at the given size: libjpeg-turbo decodes it at the largest power-of-
// two reduction (1/2, 1/4, 1/8) that keeps at least the target size, strip
// by strip; each strip is narrowed to the target width by Qt's smooth
// scaling (rows are independent then, so strips join without a seam) and
// folded down to the target height. Null when this decoder cannot read it
// (the caller tries Qt's).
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
    QImage result;
    QImage strip;
    std::vector<JSAMPROW> rows;
    std::unique_ptr<RowFolder> folder;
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
    const bool fold = height != target.height();
    result = QImage(target, QImage::Format_RGB32);
    if (narrow || fold)
        strip = QImage(width, StripRows, QImage::Format_RGB32);
    if (result.isNull() || ((narrow || fold) && strip.isNull())) {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return {};
    }
    if (fold)
        folder = std::make_unique<RowFolder>(result, height);
    rows.resize(StripRows);
    while (int(info.output_scanline) < height) {
        const int first = int(info.output_scanline);
        const int count = std::min(StripRows, height - first);
        for (int i = 0; i < count; ++i)
            rows[size_t(i)] = strip.isNull() ? result.scanLine(first + i) : strip.scanLine(i);
        int read = 0;
        while (read < count)
            read += int(jpeg_read_scanlines(&info, rows.data() + read, JDIMENSION(count - read)));
        if (strip.isNull())
            continue; // decoded straight into the result
        QImage piece = count == StripRows ? strip : strip.copy(0, 0, width, count);
        if (narrow)
            piece = piece.scaled(target.width(), count, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int i = 0; i < count; ++i) {
            if (folder)
                folder->add(piece.constScanLine(i));
            else
                std::copy_n(piece.constScanLine(i), piece.bytesPerLine(), result.scanLine(first + i));
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (folder)
        folder->finish();
    return result;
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
