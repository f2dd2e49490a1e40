#pragma once

#include "PictureCodec.h"

#include <atomic>
#include <functional>

// libjpeg-turbo behind the picture module; used by it alone.
namespace JpegDecoder {

struct Result
{
    QImage image;
    QSize stored; // the picture's own size, as stored (before orientation)
    PictureCodec::Refusal refusal = PictureCodec::Refusal::None;
    QString detail;
};

// Progressive files may carry hundreds of tiny scans, each a pass over the
// whole picture: a cheap way to make a small file take minutes. Encoders
// write ten or so; a file with more than this is refused once it passes it.
inline constexpr int MaxScans = 100;

// The smallest of the decoder's own scales (1/8 .. 1) whose result still
// covers `cover`. Any warning about the data but stray bytes before a marker
// refuses the picture as damaged, at once. Setting `stop` ends the decode
// within a row or a scan (refused as Stopped).
Result decodeCovering(const QByteArray &bytes, const QSize &cover, const std::atomic<bool> *stop = nullptr);

// The header alone: the stored size and whether the size budget takes it.
Result readHeader(const QByteArray &bytes);

// The file's markers walked from its start to its end marker, without
// decoding: a file cut off (no end marker) is Damaged, one of more than
// MaxScans scans TooManyScans. Bytes after the end marker are allowed.
PictureCodec::Refusal checkStructure(const QByteArray &bytes);

// Exactly `size` (stored orientation), no larger than the picture, as 32-bit
// pixels: the decoder's largest power-of-two reduction that still covers it,
// then, a strip of rows at a time, Qt's smooth scaling across and the rows
// averaged down, so only the result and one strip are held. CMYK pictures
// take the per-pixel average instead.
Result decodeExactly(const QByteArray &bytes, const QSize &size);

// As decodeExactly, but each row of the result goes to `sink` as it is
// finished, top to bottom, and the result is never held whole. RGB and grey
// pictures only: a CMYK one is refused as not streamable (result.image null,
// refusal None, `streamable` false). A damaged picture may have sent rows
// before it is found out; the result says so.
struct StreamResult
{
    bool streamable = true;
    PictureCodec::Refusal refusal = PictureCodec::Refusal::None;
    QString detail;
};
StreamResult streamExactly(const QByteArray &bytes, const QSize &size, const PictureCodec::RowSink &sink);

} // namespace JpegDecoder
