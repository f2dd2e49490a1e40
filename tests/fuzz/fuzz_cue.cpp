// The CUE sheet reader on any bytes: what it takes has non-negative lengths
// and track numbers that only go up, and written out again it reads back as
// the same tracks.

#include "CueSheet.h"
#include "FuzzSupport.h"

namespace {

// Each audio file's length as the reader would ask for it: made up, but the
// same every time a name is asked.
qint64 lengthOf(const QString &file)
{
    qint64 v = 0;
    for (QChar c : file)
        v = (v * 31 + c.unicode()) % 20'000'000;
    return v;
}

QByteArray describe(const CueSheet::Sheet &s)
{
    QByteArray out = s.performer.toUtf8() + '/' + s.title.toUtf8();
    for (const CueSheet::Track &t : s.tracks)
        out += '|' + QByteArray::number(t.number) + ',' + t.title.toUtf8() + ',' + t.performer.toUtf8() + ','
               + t.file.toUtf8() + ',' + QByteArray::number(t.startFrames) + ',' + QByteArray::number(t.lengthMs);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const CueSheet::Parsed p = CueSheet::parse(bytes, lengthOf);
    if (!p.error.isEmpty()) {
        fuzz::check(p.sheet.tracks.isEmpty(), "an error comes with no tracks");
        return 0;
    }
    fuzz::check(!p.sheet.tracks.isEmpty(), "a sheet without an error has tracks");
    int previous = 0;
    for (const CueSheet::Track &t : p.sheet.tracks) {
        fuzz::check(t.lengthMs >= 0, "lengths are never negative", describe(p.sheet));
        fuzz::check(t.number > previous && t.number <= 99, "track numbers go up, 1 to 99", describe(p.sheet));
        fuzz::check(t.startFrames >= -1, "a start is a time or unknown");
        previous = t.number;
    }
    const CueSheet::Parsed again = CueSheet::parse(CueSheet::serialise(p.sheet), lengthOf);
    fuzz::check(again.error.isEmpty() && again.warnings.isEmpty(), "a written sheet reads without complaint",
                describe(p.sheet));
    fuzz::check(describe(again.sheet) == describe(p.sheet), "a written sheet reads back the same",
                describe(p.sheet) + " != " + describe(again.sheet));
    const AlbumInfo album = CueSheet::toAlbum(p.sheet);
    fuzz::check(album.trackCount() == p.sheet.tracks.size(), "every track reaches the album");
    return 0;
}
