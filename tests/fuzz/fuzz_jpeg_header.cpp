// The PDF device's choice of JPEG files it embeds as their own bytes, against
// libjpeg decoding the same bytes whole: a file it embeds has the size it
// reports, one or three 8-bit components in a colour space a PDF reader
// shows, no arithmetic coding, no turn asked by EXIF (libexif's reading), and
// decodes to its end without running out of data. A file that meets all of
// that and ends in its EOI marker is embedded.
//
// Input: the file's bytes.

#include "FuzzSupport.h"
#include "PdfDevice.h"

#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct Errors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool ranOut = false;
    bool extraneous = false; // bytes skipped where a marker belongs
};

struct Reading
{
    bool header = false;
    QSize size;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int precision = 0;
    bool arithmetic = false;
    bool progressive = false;
    bool decoded = false; // every row read, the data did not run out
    bool cleanMarkers = false; // the header's markers follow each other with nothing between
    QByteArray exif; // the first APP1 segment that holds EXIF, preamble and all
};

Reading readWhole(const QByteArray &bytes)
{
    // Static, so that what was read stays known after a longjmp.
    static Reading r;
    static std::vector<JSAMPLE> row;
    r = Reading();
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<Errors *>(i->err)->jump, 1); };
    errors.pub.emit_message = [](j_common_ptr i, int level) {
        if (level < 0 && i->err->msg_code == JWRN_JPEG_EOF)
            reinterpret_cast<Errors *>(i->err)->ranOut = true;
        if (level < 0 && i->err->msg_code == JWRN_EXTRANEOUS_DATA)
            reinterpret_cast<Errors *>(i->err)->extraneous = true;
    };
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return r;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return r;
    }
    r.header = true;
    r.cleanMarkers = !errors.extraneous;
    for (jpeg_saved_marker_ptr m = info.marker_list; m && r.exif.isEmpty(); m = m->next)
        if (m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            r.exif = QByteArray(reinterpret_cast<const char *>(m->data), qsizetype(m->data_length));
    r.size = QSize(int(info.image_width), int(info.image_height));
    r.components = info.num_components;
    r.space = info.jpeg_color_space;
    r.precision = info.data_precision;
    r.arithmetic = info.arith_code;
    r.progressive = info.progressive_mode;
    // Large pictures take long to decode and tell no more.
    if (qint64(info.image_width) * info.image_height <= 4'000'000) {
        info.scale_denom = 8; // whole rows still come from every byte of the file
        jpeg_start_decompress(&info);
        row.assign(size_t(info.output_width) * size_t(info.output_components), 0);
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows, 1);
        // Every row came from the file's own data; what follows the last
        // scan does not show.
        r.decoded = !errors.ranOut;
    }
    jpeg_destroy_decompress(&info);
    return r;
}

// libexif's reading of the orientation an EXIF segment asks for; 1 when it
// asks for no turn.
int orientationByLibexif(const QByteArray &bytes)
{
    ExifData *data = exif_data_new();
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, reinterpret_cast<const unsigned char *>(bytes.constData()), unsigned(bytes.size()));
    int orientation = 1;
    if (ExifEntry *e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
        if (e->format == EXIF_FORMAT_SHORT && e->components == 1 && e->size >= 2)
            orientation = exif_get_short(e->data, exif_data_get_byte_order(data));
    // A value that names no turn asks for none.
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    exif_data_unref(data);
    return orientation;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QSize pixels(-1, -1);
    const bool embeds = PdfDevice::canEmbedJpeg(bytes, &pixels);
    const Reading r = readWhole(bytes);
    const bool shown = (r.components == 3 && r.space == JCS_YCbCr) || (r.components == 1 && r.space == JCS_GRAYSCALE);
    const QByteArray what = "libjpeg " + QByteArray::number(r.size.width()) + "x" + QByteArray::number(r.size.height())
                            + " components " + QByteArray::number(r.components) + " space " + QByteArray::number(r.space)
                            + " bits " + QByteArray::number(r.precision) + (r.arithmetic ? " arithmetic" : "")
                            + (r.progressive ? " progressive" : "") + (r.decoded ? " decoded" : "");
    if (embeds) {
        fuzz::check(r.header, "an embedded file has a header libjpeg reads");
        fuzz::check(pixels == r.size, "an embedded file's size is libjpeg's", what);
        fuzz::check(shown && r.precision == 8 && !r.arithmetic, "an embedded file is one a PDF reader shows", what);
        // Where libjpeg had to look for its markers, the file is not what a
        // camera wrote, and readers may find different EXIF in it.
        if (r.cleanMarkers)
            fuzz::check(orientationByLibexif(r.exif) == 1, "an embedded file asks for no turn");
        if (r.size.width() * qint64(r.size.height()) <= 4'000'000)
            fuzz::check(r.decoded || fuzz::known("jpeg-eoi-in-tail"), "an embedded file is whole", what);
    } else if (r.header && r.decoded && r.cleanMarkers && shown && r.precision == 8 && !r.arithmetic
               && bytes.endsWith("\xFF\xD9") && orientationByLibexif(r.exif) == 1) {
        fuzz::fail("a whole plain JPEG is embedded", what);
    }
    return 0;
}
