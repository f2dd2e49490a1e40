#pragma once

#include "AlbumInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A CUE sheet: the album's TITLE and PERFORMER, its FILE lines and TRACK nn
// AUDIO entries with their own TITLE, PERFORMER and INDEX 01 mm:ss:ff
// (75 frames a second). Other commands are read past.
namespace CueSheet {

inline constexpr int FramesPerSecond = 75;

struct Track
{
    int number = 0;
    QString title;
    QString performer;
    QString file;          // the FILE line in force for this track
    qint64 startFrames = -1; // INDEX 01; -1 when the sheet gives none
    qint64 lengthMs = 0;     // to the next track's start (same file), or to its file's end; 0 unknown
};

struct Sheet
{
    QString title;
    QString performer;
    QList<Track> tracks;   // audio tracks in sheet order, numbers increasing
};

struct Parsed
{
    Sheet sheet;
    QString error;         // nothing usable came of it
    QStringList warnings;  // lines read past
};

// Parses the sheet's bytes: UTF-8 (a byte-order mark allowed) or, when they
// are not valid UTF-8, Latin-1. `fileLength` gives an audio file's length in
// ms (0 when unknown) for each file's last track.
Parsed parse(const QByteArray &bytes, const std::function<qint64(const QString &file)> &fileLength = {});

// Reads a sheet from disk; audio files are looked for beside it.
Parsed readFile(const QString &path);

// The sheet as text again (UTF-8): the commands this parser reads.
QByteArray serialise(const Sheet &sheet);

AlbumInfo toAlbum(const Sheet &sheet);

} // namespace CueSheet
