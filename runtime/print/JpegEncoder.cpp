#include "JpegEncoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

constexpr int JpegQuality = 94;

// libjpeg's output straight into a byte array grown as it fills: TurboJPEG's
// one-call encoder would first take a buffer of the worst case, half as big
// again as the picture for a 4:2:0 JPEG.
struct ArrayDestination
{
    jpeg_destination_mgr pub;
    QByteArray *out;
    static constexpr int Chunk = 1 << 20;

    static void init(j_compress_ptr c)
    {
        auto *d = reinterpret_cast<ArrayDestination *>(c->dest);
        d->out->resize(Chunk);
        d->pub.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data());
        d->pub.free_in_buffer = Chunk;
    }
    static boolean grow(j_compress_ptr c)
    {
        auto *d = reinterpret_cast<ArrayDestination *>(c->dest);
        const qsizetype used = d->out->size();
        d->out->resize(used + Chunk);
        d->pub.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data() + used);
        d->pub.free_in_buffer = Chunk;
        return TRUE;
    }
    static void term(j_compress_ptr c)
    {
        auto *d = reinterpret_cast<ArrayDestination *>(c->dest);
        d->out->resize(d->out->size() - qsizetype(d->pub.free_in_buffer));
    }
};

struct EncodeErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

} // namespace

struct JpegEncoder::State
{
    jpeg_compress_struct info{};
    EncodeErrors errors{};
    ArrayDestination destination{};
    QByteArray result;
    bool created = false;
    bool failed = false;
    bool finished = false;
};

// Every call into libjpeg sits behind a setjmp of the calling method: its
// errors jump back there, and the encoder is failed from then on.
JpegEncoder::JpegEncoder(const QSize &size)
    : d(std::make_unique<State>())
{
    State &s = *d;
    s.info.err = jpeg_std_error(&s.errors.pub);
    s.errors.pub.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<EncodeErrors *>(i->err)->jump, 1); };
    s.errors.pub.emit_message = [](j_common_ptr, int) {};
    if (size.isEmpty()) {
        s.failed = true;
        return;
    }
    if (setjmp(s.errors.jump)) {
        s.failed = true;
        return;
    }
    jpeg_create_compress(&s.info);
    s.created = true;
    s.destination.out = &s.result;
    s.destination.pub.init_destination = ArrayDestination::init;
    s.destination.pub.empty_output_buffer = ArrayDestination::grow;
    s.destination.pub.term_destination = ArrayDestination::term;
    s.info.dest = &s.destination.pub;
    s.info.image_width = JDIMENSION(size.width());
    s.info.image_height = JDIMENSION(size.height());
    s.info.input_components = 4;
    s.info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB; // QImage's RGB32
    jpeg_set_defaults(&s.info);
    jpeg_set_quality(&s.info, JpegQuality, TRUE);
    s.info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&s.info, TRUE);
}

JpegEncoder::~JpegEncoder()
{
    if (d->created)
        jpeg_destroy_compress(&d->info);
}

bool JpegEncoder::addRow(const uchar *rgb32)
{
    State &s = *d;
    if (s.failed || s.finished || s.info.next_scanline >= s.info.image_height || setjmp(s.errors.jump)) {
        s.failed = true;
        return false;
    }
    JSAMPROW row[1] = {const_cast<JSAMPROW>(rgb32)};
    jpeg_write_scanlines(&s.info, row, 1);
    return true;
}

QByteArray JpegEncoder::finish()
{
    State &s = *d;
    if (s.failed || s.finished || s.info.next_scanline < s.info.image_height)
        return {};
    if (setjmp(s.errors.jump))
        return {};
    jpeg_finish_compress(&s.info);
    s.finished = true;
    return std::move(s.result);
}

QByteArray JpegEncoder::encode(const QImage &image)
{
    if (image.isNull() || image.hasAlphaChannel())
        return {};
    const QImage rgb32 = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    JpegEncoder encoder(rgb32.size());
    for (int y = 0; y < rgb32.height(); ++y)
        if (!encoder.addRow(rgb32.constScanLine(y)))
            return {};
    return encoder.finish();
}
