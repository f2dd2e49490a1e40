#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

// The one place that turns a picture file's encoded bytes into pixels: the
// slot's screen copy, the print at device resolution and the export all come
// from here. Every picture comes out as the photographer saw it (the EXIF
// orientation applied) and opaque (transparent areas on white), and every
// refusal has one reason a user can read.
namespace PictureCodec {

// One size budget, checked against the file and its header before anything
// is decoded, so a header claiming 60000 x 60000 pixels costs nothing.
inline constexpr qint64 MaxFileBytes = qint64(256) << 20;
inline constexpr qint64 MaxPixels = 120'000'000;
inline constexpr int MaxSide = 65500; // the JPEG format's own limit
// The buffer one decode may take: any picture within MaxPixels, as 32-bit pixels.
inline constexpr qint64 MaxDecodeBytes = MaxPixels * 4;

enum class Refusal {
    None,
    NotAPicture,   // no format we read, or not a regular file
    Damaged,       // cut off, or its data broken
    TooManyPixels, // over MaxPixels
    TooWide,       // a side over MaxSide
    FileTooLarge,  // over MaxFileBytes
    Unreadable,    // missing, no access
    TooManyScans,  // a progressive JPEG of more scans than any encoder writes
    Stopped,       // the caller stopped the decode before it was done
};

// The reason as the user reads it: "damaged or cut off", "larger than 120 megapixels", ...
QString reasonText(Refusal refusal);
// "“name” was not loaded: <reason>."
QString refusalText(const QString &fileName, Refusal refusal);

struct Decoded
{
    QImage image;      // oriented and opaque; null when refused
    QByteArray format; // "jpeg", "png", "gif", "bmp", "tiff", "webp"
    QSize size;        // the whole picture as shown, in pixels
    Refusal refusal = Refusal::None;
    QString detail;    // the decoder's own words, for diagnostics
};

// Checks the whole picture and gives a copy that still covers `cover` pixels
// (no larger than it needs to be: JPEGs are decoded at reduced scale, so a
// large photo is never decoded at full size here).
// Setting `stop` (from any thread) ends a JPEG's decode within a row or a
// scan; other formats are read to their end.
Decoded decodeForScreen(const QByteArray &bytes, const QSize &cover, const std::atomic<bool> *stop = nullptr);

// What can be known without decoding: the format, the size as shown and
// whether the size budget takes it, from the header; for a GIF, BMP or PNG
// every block present, for a JPEG every segment up to its end marker and no
// more scans than the decoder accepts. `image` stays null. A picture that
// passes may still fail when decoded (damaged data inside a block).
Decoded inspect(const QByteArray &bytes);

// Decodes at exactly `size` (as shown, orientation applied), straight from
// the bytes. JPEGs are scaled while they are decoded, a few lines at a time,
// so the full-size and the scaled bitmaps never exist together. Null on failure.
QImage decodeAt(const QByteArray &bytes, const QByteArray &format, const QSize &size);

// Takes one row of 32-bit pixels (QImage::Format_RGB32's layout, the
// result's width) at a time, top to bottom; false stops the decode.
using RowSink = std::function<bool(const uchar *row)>;

enum class Streamed {
    Done,          // every row went to the sink
    NotStreamable, // this picture needs the whole image (turned, CMYK, not a JPEG): use decodeAt
    Failed,        // damaged, refused or stopped by the sink: rows already sent are worthless
};

// decodeAt without ever holding the result: a large upright JPEG reduced for
// print goes row by row into whatever takes it (an encoder), so preparing
// several at once costs a few strips each instead of a whole bitmap.
Streamed streamAt(const QByteArray &bytes, const QByteArray &format, const QSize &size, const RowSink &sink);

// Whether the bytes look decodable at all, without decoding them.
bool canDecode(const QByteArray &bytes, const QByteArray &format);

// The format the bytes hold, decided by content; empty when none we read.
QByteArray formatOf(const QByteArray &bytes);

// The EXIF orientation (1..8) the bytes carry; 1 when they carry none.
int orientationOf(const QByteArray &bytes, const QByteArray &format);

// The picture turned as an EXIF orientation says it was taken.
QImage oriented(const QImage &image, int orientation);

// Transparent areas composited on white; an opaque picture is returned as it is.
QImage flattened(const QImage &image);

// The file list's pattern: the four classic formats, PNG, and TIFF and WebP
// where their readers are installed.
QString filePattern();

} // namespace PictureCodec
