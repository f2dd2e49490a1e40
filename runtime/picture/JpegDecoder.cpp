#include "JpegDecoder.h"

#include "StripPipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

using PictureCodec::Refusal;

namespace {

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool damaged = false;
    bool tooManyScans = false;
    bool stopped = false;                  // the caller asked the decode to stop
    const std::atomic<bool> *stop = nullptr;
    char message[JMSG_LENGTH_MAX] = {};
};

void onError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    if (level != -1)
        return; // trace messages
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    // Stray bytes before a marker are common in camera files and harmless;
    // every other warning means data is missing or damaged.
    if (info->err->msg_code == JWRN_EXTRANEOUS_DATA || errors->damaged)
        return;
    errors->damaged = true;
    (*info->err->format_message)(info, errors->message);
    // Such a picture is refused whatever follows: decoding on would only
    // cost time (a few hundred bytes claiming 120 megapixels take seconds).
    std::longjmp(errors->jump, 1);
}

// Called between rows and between scans while the file is read.
void onProgress(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    if (errors->stop && errors->stop->load(std::memory_order_relaxed)) {
        errors->stopped = true;
        qstrncpy(errors->message, "stopped", sizeof errors->message);
        std::longjmp(errors->jump, 1);
    }
    if (info->is_decompressor
        && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > JpegDecoder::MaxScans) {
        errors->tooManyScans = true;
        qstrncpy(errors->message, "too many progressive scans", sizeof errors->message);
        std::longjmp(errors->jump, 1);
    }
}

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

// Adobe's inverted CMYK, as image editors write it, to RGB in place (4 -> 3 bytes).
void cmykToRgb(unsigned char *line, int width)
{
    const unsigned char *in = line;
    unsigned char *out = line;
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const int k = in[3];
        const unsigned char c = in[0], m = in[1], y = in[2];
        out[0] = static_cast<unsigned char>(c * k / 255);
        out[1] = static_cast<unsigned char>(m * k / 255);
        out[2] = static_cast<unsigned char>(y * k / 255);
    }
}

// Rows decoded at a time on the print path: a strip is narrowed and folded
// into the result before the next is read, so neither the picture at the
// decoder's scale nor the narrowed one ever exists whole. As many rows as
// fit this many bytes at the decoder's width, so a 12000-pixel-wide picture
// holds no more in flight than a narrow one.
constexpr qint64 StripBytes = qint64(1) << 20;
int stripRowsFor(int width)
{
    return int(std::clamp<qint64>(StripBytes / (qint64(std::max(width, 1)) * 4), 16, 128));
}
// Strips in flight between the decoder and the thread that works on them.
constexpr int PipelineStrips = 3;

// Where finished rows of the result go: into the result image, or one at a
// time to a sink that never lets the whole exist.
class RowOutput
{
public:
    RowOutput(QImage &image, const PictureCodec::RowSink *sink, int width)
        : m_image(image)
        , m_sink(sink)
        , m_line(sink ? size_t(width) * 4 : 0)
    {
    }

    // Room for row `y`, to be filled and then handed over with done().
    uchar *row(int y)
    {
        return m_sink ? m_line.data() : m_image.scanLine(y);
    }
    bool done() { return !m_sink || (*m_sink)(m_line.data()); }

    // A row that is finished as it stands.
    bool put(int y, const uchar *pixels)
    {
        if (m_sink)
            return (*m_sink)(pixels);
        std::copy_n(pixels, m_image.bytesPerLine(), m_image.scanLine(y));
        return true;
    }

private:
    QImage &m_image;
    const PictureCodec::RowSink *m_sink;
    std::vector<uchar> m_line; // the row being made, for a sink
};

// Brings rows of the target width down to the target height as they come:
// each result row is the average of the rows it covers, partial rows
// weighted by how much of them it covers (a box filter). The weights are
// whole 256ths and the sums integers, whole rows at a time, so the compiler
// vectorises it: it runs once for every decoded pixel of a large print.
class RowFolder
{
public:
    RowFolder(RowOutput &output, const QSize &result, int sourceRows)
        : m_output(output)
        , m_height(result.height())
        , m_scale(double(sourceRows) / result.height())
        , m_end(m_scale)
        , m_sum(size_t(result.width()) * 4, 0u)
    {
    }

    // False when the output wants no more rows.
    bool add(const uchar *row)
    {
        double start = m_row, end = m_row + 1.0;
        ++m_row;
        while (start < end && m_out < m_height) {
            const double stop = std::min(end, m_end);
            const auto weight = static_cast<quint32>(std::lround((stop - start) * 256.0));
            accumulate(row, weight);
            start = stop;
            if (stop >= m_end - 1e-9 && !flushRow())
                return false;
        }
        return true;
    }

    bool finish()
    {
        if (m_out < m_height) // rounding left the last row open
            return flushRow();
        return true;
    }

private:
    void accumulate(const uchar *row, quint32 weight)
    {
        if (weight == 0)
            return;
        m_weight += weight;
        const size_t n = m_sum.size();
        quint32 *sum = m_sum.data();
        if (weight == 256) {
            for (size_t i = 0; i < n; ++i)
                sum[i] += quint32(row[i]) << 8;
        } else {
            const auto w = static_cast<quint16>(weight);
            for (size_t i = 0; i < n; ++i)
                sum[i] += quint16(w * row[i]); // at most 255 x 255: fits
        }
    }

    bool flushRow()
    {
        uchar *out = m_output.row(m_out);
        quint32 *sum = m_sum.data();
        const float k = m_weight > 0 ? 1.0f / float(m_weight) : 0.f;
        for (size_t i = 0; i < m_sum.size(); ++i) {
            out[i] = uchar(std::min(255.f, float(sum[i]) * k + 0.5f));
            sum[i] = 0;
        }
        m_weight = 0;
        ++m_out;
        m_end = (m_out + 1) * m_scale;
        return m_output.done();
    }

    RowOutput &m_output;
    const int m_height;
    const double m_scale;
    double m_end;
    std::vector<quint32> m_sum;
    quint32 m_weight = 0; // of the rows in m_sum, in 256ths
    int m_row = 0;
    int m_out = 0;
};

// Everything a decode holds, kept off the frame that setjmp returns to.
struct Job
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    JpegDecoder::Result result;
    std::vector<unsigned char> line;
    std::vector<float> row;
    std::vector<float> accumulated;
    std::vector<float> columnWeights;
    std::vector<Span> columns;
    std::vector<JSAMPROW> stripRows;
    const PictureCodec::RowSink *sink = nullptr; // rows go here instead of into result.image
    bool stopped = false;                        // the sink wanted no more
    bool notStreamable = false;
    bool outOfMemory = false;
    int rowsWorked = 0; // rows the pipeline's thread has taken, without a fold
    std::unique_ptr<RowOutput> output;
    std::unique_ptr<RowFolder> folder;
    // Last, so that its thread has stopped before what it works on goes.
    std::unique_ptr<StripPipeline> pipeline;

    ~Job()
    {
        pipeline.reset();
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// The smallest M/8 whose result is at least `want`, as libjpeg rounds it.
void chooseScale(jpeg_decompress_struct &info, const QSize &want)
{
    info.scale_denom = 8;
    for (unsigned num = 1; num <= 8; ++num) {
        info.scale_num = num;
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= want.width() && int(info.output_height) >= want.height())
            return;
    }
}

// The largest power-of-two reduction (1/2, 1/4, 1/8) whose result still
// covers `want`: the decoder's fast paths, where its other M/8 scales are not.
void choosePowerOfTwoScale(jpeg_decompress_struct &info, const QSize &want)
{
    info.scale_num = 1;
    for (unsigned denom = 8; denom >= 1; denom /= 2) {
        info.scale_denom = denom;
        jpeg_calc_output_dimensions(&info);
        if (denom == 1 || (int(info.output_width) >= want.width() && int(info.output_height) >= want.height()))
            return;
    }
}

bool readHeader(Job &job, const QByteArray &bytes)
{
    jpeg_create_decompress(&job.info);
    job.created = true;
    job.progress.progress_monitor = onProgress;
    job.info.progress = &job.progress;
    jpeg_mem_src(&job.info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&job.info, TRUE);
    const qint64 width = job.info.image_width;
    const qint64 height = job.info.image_height;
    job.result.stored = QSize(int(width), int(height));
    if (width > PictureCodec::MaxSide || height > PictureCodec::MaxSide) {
        job.result.refusal = Refusal::TooWide;
        return false;
    }
    if (width * height > PictureCodec::MaxPixels) {
        job.result.refusal = Refusal::TooManyPixels;
        return false;
    }
    const bool cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    job.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    job.info.dct_method = JDCT_ISLOW;
    return true;
}

void finish(Job &job)
{
    if (job.info.output_scanline < job.info.output_height)
        jpeg_abort_decompress(&job.info);
    else
        jpeg_finish_decompress(&job.info); // reads to the end marker: a cut-off file warns here
}

// The print path for RGB and grey pictures, at `want` exactly: decoded at the
// decoder's scale strip by strip, each strip narrowed to the target width by
// Qt's smooth scaling (rows are independent then, so strips join without a
// seam) and folded down to the target height, on a thread beside the decoder.
// With a sink, finished rows go to it and no bitmap of the result is made.
bool runStrips(Job &job, int sourceWidth, int sourceHeight, const QSize &want)
{
    jpeg_decompress_struct &info = job.info;
    QImage &image = job.result.image;
    if (!job.sink) {
        image = QImage(want, QImage::Format_RGB32);
        if (image.isNull()) {
            job.result.detail = QStringLiteral("out of memory");
            job.result.refusal = Refusal::TooManyPixels;
            return false;
        }
    }
    const int StripRows = stripRowsFor(sourceWidth);
    job.stripRows.resize(size_t(StripRows));
    const auto read = [&](int count, const auto &rowAt) {
        for (int i = 0; i < count; ++i)
            job.stripRows[size_t(i)] = rowAt(i);
        int done = 0;
        while (done < count) {
            const int got = int(jpeg_read_scanlines(&info, job.stripRows.data() + done, JDIMENSION(count - done)));
            if (got <= 0)
                break;
            done += got;
        }
        if (done < count) {
            job.errors.damaged = true;
            qstrncpy(job.errors.message, "fewer lines than the header says", sizeof job.errors.message);
            return false;
        }
        return true;
    };

    const bool narrow = sourceWidth != want.width();
    const bool fold = sourceHeight != want.height();
    if (!narrow && !fold && !job.sink) {
        // Decoded straight into the result.
        while (int(info.output_scanline) < sourceHeight) {
            const int first = int(info.output_scanline);
            if (!read(std::min(StripRows, sourceHeight - first), [&](int i) { return image.scanLine(first + i); }))
                break;
        }
        finish(job);
        return true;
    }

    job.output = std::make_unique<RowOutput>(image, job.sink, want.width());
    if (fold)
        job.folder = std::make_unique<RowFolder>(*job.output, want, sourceHeight);
    job.pipeline = std::make_unique<StripPipeline>(
        QSize(sourceWidth, StripRows), PipelineStrips, [&job, narrow, want, StripRows](const QImage &strip, int count) {
            QImage piece = count == StripRows ? strip : strip.copy(0, 0, strip.width(), count);
            if (narrow)
                piece = piece.scaled(want.width(), count, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (piece.isNull()) {
                job.outOfMemory = true;
                return false;
            }
            for (int i = 0; i < count; ++i) {
                const bool more = job.folder ? job.folder->add(piece.constScanLine(i))
                                             : job.output->put(job.rowsWorked + i, piece.constScanLine(i));
                if (!more)
                    return false;
            }
            job.rowsWorked += count;
            return true;
        });
    if (!job.pipeline->isValid()) {
        job.result.detail = QStringLiteral("out of memory");
        job.result.refusal = Refusal::TooManyPixels;
        return false;
    }
    while (int(info.output_scanline) < sourceHeight) {
        const int count = std::min(StripRows, sourceHeight - int(info.output_scanline));
        QImage *strip = job.pipeline->nextFree();
        if (!strip)
            break; // the work stopped: no more rows wanted
        if (!read(count, [strip](int i) { return strip->scanLine(i); }))
            break;
        job.pipeline->submit(strip, count);
    }
    job.stopped = !job.pipeline->finish();
    if (job.outOfMemory) {
        job.result.detail = QStringLiteral("out of memory");
        job.result.refusal = Refusal::TooManyPixels;
        return false;
    }
    if (job.folder && !job.stopped && !job.errors.damaged)
        job.stopped = !job.folder->finish();
    finish(job);
    return true;
}

// Decodes into job.result.image; false when refused. `exact` scales to exactly
// `want` after the decoder's own scale; otherwise the decoder's scale is the result.
bool run(Job &job, const QByteArray &bytes, const QSize &want, bool exact)
{
    if (!readHeader(job, bytes))
        return false;
    jpeg_decompress_struct &info = job.info;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (job.sink && cmyk) {
        job.notStreamable = true;
        return false;
    }
    if (exact && !cmyk) {
        // Straight into 32-bit pixels, as Qt's smooth scaling and painters take them.
        info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        choosePowerOfTwoScale(info, want);
    } else {
        chooseScale(info, want);
    }
    jpeg_start_decompress(&info);
    const int sourceWidth = int(info.output_width);
    const int sourceHeight = int(info.output_height);
    const int width = exact ? want.width() : sourceWidth;
    const int height = exact ? want.height() : sourceHeight;
    if (qint64(width) * height * 4 > PictureCodec::MaxDecodeBytes) {
        job.result.refusal = Refusal::TooManyPixels;
        return false;
    }
    QImage &image = job.result.image;
    job.line.resize(size_t(sourceWidth) * 4);

    if (!exact || (cmyk && sourceWidth == width && sourceHeight == height)) {
        image = QImage(width, height, QImage::Format_RGB888);
        if (image.isNull()) {
            job.result.detail = QStringLiteral("out of memory");
            job.result.refusal = Refusal::TooManyPixels;
            return false;
        }
        for (int y = 0; y < height; ++y) {
            unsigned char *out = cmyk ? job.line.data() : image.scanLine(y);
            JSAMPROW rows[1] = {out};
            jpeg_read_scanlines(&info, rows, 1);
            if (cmyk) {
                cmykToRgb(out, width);
                memcpy(image.scanLine(y), out, size_t(width) * 3);
            }
        }
        finish(job);
        return true;
    }

    if (!cmyk)
        return runStrips(job, sourceWidth, sourceHeight, want);

    job.columns = spans(sourceWidth, width, job.columnWeights);
    job.row.resize(size_t(width) * 3);
    job.accumulated.assign(size_t(width) * 3, 0.f);
    const double rowScale = double(sourceHeight) / height;
    int targetRow = 0;
    double rowEnd = rowScale; // where the current target row ends, in source rows
    // 32-bit pixels, as painters and print engines take them without a copy.
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        job.result.detail = QStringLiteral("out of memory");
        job.result.refusal = Refusal::TooManyPixels;
        return false;
    }
    const auto emitRow = [&] {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(targetRow));
        const float *p = job.accumulated.data();
        for (int x = 0; x < width; ++x, p += 3)
            out[x] = qRgb(std::clamp(int(p[0] + 0.5f), 0, 255), std::clamp(int(p[1] + 0.5f), 0, 255),
                          std::clamp(int(p[2] + 0.5f), 0, 255));
        std::fill(job.accumulated.begin(), job.accumulated.end(), 0.f);
        ++targetRow;
        rowEnd = (targetRow + 1) * rowScale;
    };
    for (int y = 0; y < sourceHeight && targetRow < height; ++y) {
        JSAMPROW rows[1] = {job.line.data()};
        jpeg_read_scanlines(&info, rows, 1);
        if (cmyk)
            cmykToRgb(job.line.data(), sourceWidth);
        // Across: each target pixel is the covered source pixels, weighted.
        for (int x = 0; x < width; ++x) {
            const Span &s = job.columns[size_t(x)];
            float r = 0, g = 0, b = 0;
            const unsigned char *src = job.line.data() + size_t(s.first) * 3;
            const float *w = job.columnWeights.data() + s.weights;
            for (int i = 0; i < s.count; ++i, src += 3) {
                r += w[i] * src[0];
                g += w[i] * src[1];
                b += w[i] * src[2];
            }
            job.row[size_t(x) * 3] = r;
            job.row[size_t(x) * 3 + 1] = g;
            job.row[size_t(x) * 3 + 2] = b;
        }
        // Down: the source row adds to the target rows it overlaps.
        double start = y;
        const double end = y + 1.0;
        while (start < end && targetRow < height) {
            const double stop = std::min(end, rowEnd);
            const float weight = float((stop - start) / rowScale);
            for (size_t i = 0; i < job.row.size(); ++i)
                job.accumulated[i] += weight * job.row[i];
            start = stop;
            if (stop >= rowEnd - 1e-9)
                emitRow();
        }
    }
    if (targetRow < height) // rounding left the last row open
        emitRow();
    finish(job);
    return true;
}

struct Outcome
{
    JpegDecoder::Result result;
    bool stopped = false;
    bool notStreamable = false;
};

Outcome decode(const QByteArray &bytes, const QSize &want, bool exact, const PictureCodec::RowSink *sink = nullptr,
               const std::atomic<bool> *stop = nullptr)
{
    auto job = std::make_unique<Job>();
    job->sink = sink;
    job->info.err = jpeg_std_error(&job->errors.pub);
    job->errors.pub.error_exit = onError;
    job->errors.pub.emit_message = onMessage;
    job->errors.stop = stop;
    if (setjmp(job->errors.jump)) {
        JpegDecoder::Result failed;
        failed.stored = job->result.stored;
        // The decoder's own limit on a side is ours too.
        if (job->errors.stopped)
            failed.refusal = Refusal::Stopped;
        else if (job->errors.tooManyScans)
            failed.refusal = Refusal::TooManyScans;
        else
            failed.refusal = job->errors.pub.msg_code == JERR_IMAGE_TOO_BIG ? Refusal::TooWide : Refusal::Damaged;
        failed.detail = QString::fromLocal8Bit(job->errors.message);
        return {failed, false, false};
    }
    if (!run(*job, bytes, want, exact)) {
        job->result.image = QImage();
        return {std::move(job->result), false, job->notStreamable};
    }
    if (job->errors.damaged) {
        job->result.image = QImage();
        job->result.refusal = Refusal::Damaged;
        job->result.detail = QString::fromLocal8Bit(job->errors.message);
    }
    return {std::move(job->result), job->stopped, false};
}

} // namespace

namespace JpegDecoder {

Result readHeader(const QByteArray &bytes)
{
    auto job = std::make_unique<Job>();
    job->info.err = jpeg_std_error(&job->errors.pub);
    job->errors.pub.error_exit = onError;
    job->errors.pub.emit_message = onMessage;
    if (setjmp(job->errors.jump)) {
        Result failed;
        failed.refusal = job->errors.pub.msg_code == JERR_IMAGE_TOO_BIG ? Refusal::TooWide : Refusal::Damaged;
        failed.detail = QString::fromLocal8Bit(job->errors.message);
        return failed;
    }
    readHeader(*job, bytes);
    return std::move(job->result);
}

Refusal checkStructure(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return Refusal::NotAPicture;
    int scans = 0;
    qsizetype at = 2;
    for (;;) {
        // A marker, after any fill bytes.
        if (at >= n || b[at] != 0xFF)
            return Refusal::Damaged;
        while (at < n && b[at] == 0xFF)
            ++at;
        if (at >= n)
            return Refusal::Damaged;
        const uchar marker = b[at++];
        if (marker == 0xD9)
            return Refusal::None; // the end
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (at + 2 > n)
            return Refusal::Damaged;
        const qsizetype length = qsizetype(b[at]) << 8 | b[at + 1];
        if (length < 2 || at + length > n)
            return Refusal::Damaged;
        at += length;
        if (marker != 0xDA)
            continue;
        if (++scans > MaxScans)
            return Refusal::TooManyScans;
        // The scan's coded data runs to the next marker that is not a
        // stuffed byte or a restart marker.
        for (;;) {
            const void *ff = std::memchr(b + at, 0xFF, size_t(n - at));
            if (!ff)
                return Refusal::Damaged;
            at = static_cast<const uchar *>(ff) - b;
            qsizetype next = at + 1;
            while (next < n && b[next] == 0xFF)
                ++next;
            if (next >= n)
                return Refusal::Damaged;
            const uchar code = b[next];
            if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
                at = next + 1;
                continue;
            }
            at = next - 1; // the marker's own 0xFF
            break;
        }
    }
}

Result decodeCovering(const QByteArray &bytes, const QSize &cover, const std::atomic<bool> *stop)
{
    return decode(bytes, cover, false, nullptr, stop).result;
}

Result decodeExactly(const QByteArray &bytes, const QSize &size)
{
    return decode(bytes, size, true).result;
}

StreamResult streamExactly(const QByteArray &bytes, const QSize &size, const PictureCodec::RowSink &sink)
{
    Outcome outcome = decode(bytes, size, true, &sink);
    StreamResult streamed;
    streamed.streamable = !outcome.notStreamable;
    streamed.refusal = outcome.result.refusal;
    streamed.detail = outcome.result.detail;
    if (outcome.stopped && streamed.refusal == Refusal::None) {
        streamed.refusal = Refusal::Damaged;
        streamed.detail = QStringLiteral("stopped by its receiver");
    }
    return streamed;
}

} // namespace JpegDecoder
