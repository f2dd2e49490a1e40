#include "JpegScaler.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void onMessage(j_common_ptr, int) {}

// For each target column: the source columns it covers and how much of each.
struct Span
{
    int first;
    int count;
    int weights; // offset into the weight table
};

std::vector<Span> spans(int source, int target, std::vector<float> &weights)
{
    std::vector<Span> result(static_cast<size_t>(target));
    const double scale = double(source) / target;
    for (int t = 0; t < target; ++t) {
        const double start = t * scale;
        const double end = (t + 1) * scale;
        const int first = static_cast<int>(start);
        const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
        result[size_t(t)] = {first, last - first + 1, static_cast<int>(weights.size())};
        for (int s = first; s <= last; ++s)
            weights.push_back(float((std::min(end, s + 1.0) - std::max(start, double(s))) / scale));
    }
    return result;
}

} // namespace

QImage decodeJpegScaled(const QByteArray &bytes, const QSize &target)
{
    if (bytes.isEmpty() || target.isEmpty())
        return {};

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = onMessage;
    // Everything that must be released after a jump lives outside this frame's locals.
    QImage result;
    std::vector<unsigned char> line;
    std::vector<float> row;
    std::vector<float> accumulated;
    std::vector<float> columnWeights;
    std::vector<Span> columns;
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
    info.out_color_space = JCS_RGB;
    // Let the decoder drop whole halvings first, keeping at least the target size.
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        if (int((info.image_width + denom - 1) / denom) >= target.width()
            && int((info.image_height + denom - 1) / denom) >= target.height()) {
            info.scale_denom = denom;
            break;
        }
    }
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);

    const int sourceWidth = int(info.output_width);
    const int sourceHeight = int(info.output_height);
    const int width = target.width();
    const int height = target.height();
    result = QImage(target, QImage::Format_RGB32);
    if (result.isNull()) {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return {};
    }

    columns = spans(sourceWidth, width, columnWeights);
    line.resize(size_t(sourceWidth) * 3);
    row.resize(size_t(width) * 3);
    accumulated.assign(size_t(width) * 3, 0.f);

    const double rowScale = double(sourceHeight) / height;
    int targetRow = 0;
    double rowEnd = rowScale; // where the current target row ends, in source rows
    auto emitRow = [&] {
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(targetRow));
        for (int x = 0; x < width; ++x) {
            const float *p = accumulated.data() + size_t(x) * 3;
            out[x] = qRgb(std::clamp(int(p[0] + 0.5f), 0, 255), std::clamp(int(p[1] + 0.5f), 0, 255),
                          std::clamp(int(p[2] + 0.5f), 0, 255));
        }
        std::fill(accumulated.begin(), accumulated.end(), 0.f);
        ++targetRow;
        rowEnd = (targetRow + 1) * rowScale;
    };

    for (int y = 0; y < sourceHeight && targetRow < height; ++y) {
        JSAMPROW rows[1] = {line.data()};
        jpeg_read_scanlines(&info, rows, 1);
        // Across: each target pixel is the covered source pixels, weighted.
        for (int x = 0; x < width; ++x) {
            const Span &s = columns[size_t(x)];
            float r = 0, g = 0, b = 0;
            const unsigned char *src = line.data() + size_t(s.first) * 3;
            const float *w = columnWeights.data() + s.weights;
            for (int i = 0; i < s.count; ++i, src += 3) {
                r += w[i] * src[0];
                g += w[i] * src[1];
                b += w[i] * src[2];
            }
            row[size_t(x) * 3] = r;
            row[size_t(x) * 3 + 1] = g;
            row[size_t(x) * 3 + 2] = b;
        }
        // Down: the source row adds to the target rows it overlaps.
        double start = y;
        const double end = y + 1.0;
        while (start < end && targetRow < height) {
            const double stop = std::min(end, rowEnd);
            const float weight = float((stop - start) / rowScale);
            for (size_t i = 0; i < row.size(); ++i)
                accumulated[i] += weight * row[i];
            start = stop;
            if (stop >= rowEnd - 1e-9)
                emitRow();
        }
    }
    if (targetRow < height) // rounding left the last row open
        emitRow();

    if (info.output_scanline < info.output_height)
        jpeg_abort_decompress(&info);
    else
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return result;
}
