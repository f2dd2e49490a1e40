// The EXIF orientation reader against libexif: a TIFF block carried in a
// JPEG APP1 segment, a PNG eXIf chunk, a WebP EXIF chunk, or a TIFF file of
// its own gives the orientation libexif finds in the block's first directory
// (1 where it finds none or one that is not a single SHORT from 1 to 8; no
// comparison where libexif gives up on the directory before the entry).
// Raw bytes in any of the four formats give 1..8 and do not crash.
//
// Input: a byte whose low two bits pick the container and whose next bits
// ask for the raw form and the "Exif\0\0" preamble; then the TIFF block (or,
// raw, the whole file).

#include "FuzzSupport.h"
#include "PictureCodec.h"

#include <libexif/exif-data.h>

namespace {

void put32(QByteArray &out, quint32 v, bool big)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}

struct Libexif
{
    int orientation = 1;
    bool found = false; // an orientation entry, of any type
    unsigned entries = 0; // how many entries of the first directory it kept
};

// libexif gives up on a directory at some broken entries and skips others,
// where the reader skips every entry it has no use for and takes the first
// orientation entry as it is: how many entries of the first directory fit in
// the block, and how many of them are orientations, to tell the cases apart.
struct Directory
{
    unsigned entries = 0;
    unsigned orientations = 0;
    bool overHeader = false; // it starts inside the TIFF header
};

Directory firstDirectory(const QByteArray &tiff)
{
    Directory d;
    if (tiff.size() < 8 || (tiff[0] != tiff[1]) || (tiff[0] != 'I' && tiff[0] != 'M'))
        return d;
    const bool big = tiff[0] == 'M';
    auto at = [&](qsizetype i) { return quint32(uchar(tiff[i])); };
    auto short16 = [&](quint32 i) { return big ? at(i) << 8 | at(i + 1) : at(i + 1) << 8 | at(i); };
    const quint32 ifd = big ? at(4) << 24 | at(5) << 16 | at(6) << 8 | at(7) : at(7) << 24 | at(6) << 16 | at(5) << 8 | at(4);
    d.overHeader = ifd < 8;
    if (ifd > quint32(tiff.size()) - 2)
        return d;
    d.entries = std::min<unsigned>(short16(ifd), unsigned((tiff.size() - ifd - 2) / 12));
    for (unsigned i = 0; i < d.entries; ++i)
        d.orientations += short16(ifd + 2 + 12 * i) == 0x0112;
    return d;
}

// What libexif reads as the first directory's orientation.
Libexif libexifOrientation(const QByteArray &tiff)
{
    Libexif result;
    ExifData *data = exif_data_new();
    // Read the block as it stands: no tags made up or dropped.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    const QByteArray block = QByteArray("Exif\0\0", 6) + tiff;
    exif_data_load_data(data, reinterpret_cast<const unsigned char *>(block.constData()), unsigned(block.size()));
    result.entries = data->ifd[EXIF_IFD_0]->count;
    if (ExifEntry *e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)) {
        result.found = true;
        if (e->format == EXIF_FORMAT_SHORT && e->components == 1 && e->size >= 2) {
            const int v = exif_get_short(e->data, exif_data_get_byte_order(data));
            result.orientation = v >= 1 && v <= 8 ? v : 1;
        }
    }
    exif_data_unref(data);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t how = in.u8();
    const QByteArray body = in.rest();
    static const char *const formats[] = {"jpeg", "png", "webp", "tiff"};
    const char *format = formats[how & 3];

    if (how & 4) {
        const int v = PictureCodec::orientationOf(body, format);
        fuzz::check(v >= 1 && v <= 8, "an orientation is 1..8");
        return 0;
    }

    const bool preamble = how & 8;
    QByteArray file;
    switch (how & 3) {
    case 0: // JPEG: SOI, APP1 "Exif\0\0" + block, EOI
        if (body.size() + 8 > 0xffff)
            return 0;
        file = QByteArray("\xFF\xD8\xFF\xE1", 4);
        file.append(char((body.size() + 8) >> 8)).append(char((body.size() + 8) & 0xff));
        file += QByteArray("Exif\0\0", 6) + body + QByteArray("\xFF\xD9", 2);
        break;
    case 1: { // PNG: the signature, then the eXIf chunk (its CRC is not read)
        const QByteArray chunk = (preamble ? QByteArray("Exif\0\0", 6) : QByteArray()) + body;
        file = QByteArray("\x89PNG\r\n\x1a\n", 8);
        put32(file, quint32(chunk.size()), true);
        file += "eXIf" + chunk + QByteArray(4, '\0');
        break;
    }
    case 2: { // WebP: RIFF header, then the EXIF chunk
        const QByteArray chunk = (preamble ? QByteArray("Exif\0\0", 6) : QByteArray()) + body;
        file = "RIFF";
        put32(file, quint32(chunk.size() + 12 + (chunk.size() & 1)), false);
        file += "WEBPEXIF";
        put32(file, quint32(chunk.size()), false);
        file += chunk;
        if (chunk.size() & 1)
            file.append('\0');
        break;
    }
    default:
        file = body;
    }

    const int ours = PictureCodec::orientationOf(file, format);
    // PNG and WebP writers that keep the preamble: the reader takes it off.
    const bool keptPreamble = !preamble && ((how & 3) == 1 || (how & 3) == 2);
    const QByteArray block = keptPreamble && body.startsWith(QByteArray("Exif\0\0", 6)) ? body.mid(6) : body;
    const Libexif exif = libexifOrientation(block);
    const int theirs = exif.orientation;
    // Where libexif stopped reading the directory short, or the directory
    // says twice how to turn, the two readings need not agree.
    const Directory dir = firstDirectory(block);
    if ((!exif.found && ours != 1 && exif.entries < dir.entries) || dir.orientations > 1)
        return 0;
    // libexif reads a directory that overlaps the header; the reader takes
    // that for a broken block.
    if (dir.overHeader) {
        fuzz::check(ours == 1, "a directory inside the header asks for no turn");
        return 0;
    }
    if (ours != theirs)
        fuzz::fail("the orientation is the one libexif reads",
                   QByteArray(format) + " ours " + QByteArray::number(ours) + " libexif " + QByteArray::number(theirs));
    return 0;
}
