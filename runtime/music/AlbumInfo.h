#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// An album as its music describes it, whatever it was read from (a folder's
// tags, a CUE sheet, an online lookup): plain values for the cover set to be
// filled from.

struct TrackInfo
{
    int number = 0;
    QString title;
    QString artist;       // the track's own artist; may equal the album's
    qint64 lengthMs = 0;  // 0 when unknown
};

struct DiscInfo
{
    int number = 1;
    QString title;        // the disc's own title, when it has one
    QList<TrackInfo> tracks; // in track order
};

struct AlbumPicture
{
    QByteArray bytes;   // as encoded, never re-encoded
    QByteArray format;  // "jpeg", "png", ... as the picture module names it
    QString source;     // where it came from, for the user: "“01.flac” (embedded)", a file path, an address
    bool isNull() const { return bytes.isEmpty(); }
};

struct AlbumInfo
{
    QString title;
    QString artist;       // the album artist, the common artist, or "Various Artists"
    bool variousArtists = false; // the tracks' artists differ: each line names its own
    QString year;
    QList<DiscInfo> discs; // in disc order
    AlbumPicture front;
    AlbumPicture back;
    QStringList warnings;  // what was skipped, and why, one sentence each

    // The same album with only disc `number` (all discs when no disc has it).
    AlbumInfo onlyDisc(int number) const;
    int trackCount() const;
};

Q_DECLARE_METATYPE(AlbumInfo)

// One line of a track list: the words, and the time set apart at its end
// ("4:05"; empty for a heading or an unknown length).
struct TrackLine
{
    QString text;
    QString time;
    bool heading = false; // "Disc 1"
    bool operator==(const TrackLine &) const = default;
};

// The words a cover takes from an album: front title and artist, the spine,
// and the track list for the back.
struct AlbumText
{
    QString frontTitle;
    QString frontArtist;
    QString spine;          // "ARTIST - TITLE", or the title alone
    QList<TrackLine> trackLines;
};

namespace AlbumWords {

inline constexpr const char *VariousArtists = "Various Artists";

// "4:05", "1:02:03" past an hour; empty for 0.
QString time(qint64 lengthMs);

// The words for `album`: a "Disc N" heading (with the disc's title) before
// each disc when it holds more than one; each track as "N. Title", or
// "N. Artist - Title" on a various-artists album.
AlbumText coverWords(const AlbumInfo &album);

} // namespace AlbumWords
