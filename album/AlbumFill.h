#pragma once

#include "AlbumInfo.h"
#include "CoverCatalogue.h"
#include "Picture.h"

#include <QString>
#include <QStringList>

class CoverSet;
struct CoverWords;

// What an album puts on the covers: its words on every kind that has room
// for them, its front picture into Front and its back picture into Back.
// Shared by the window and the command line, so both place the words where
// --title, --artist and --tracks do.
namespace AlbumFill {

// The album's default words for `kind` (empty when the kind takes none).
// The track lines carry their own numbers, restarting on each disc.
CoverWords wordsFor(CoverKind kind, const AlbumInfo &album, const QString &family = QString());

// The track list as the words of a block: one line a track, its time last.
QString trackText(const AlbumInfo &album);

// One of the album's pictures through the picture module; null, with the
// refusal for the user in `why`, when it is not taken.
Picture picture(const AlbumPicture &from, const QSize &screenCover, QString *why);

// Fills `set` from `album` as one undo step ("Album <title>"). Pictures the
// picture module refuses are left out and said in `refused`, one sentence
// each; the words still go in. False when the album gives nothing to fill.
bool apply(CoverSet &set, const AlbumInfo &album, QStringList *refused = nullptr);

// The undo step's text.
QString stepText(const AlbumInfo &album);

} // namespace AlbumFill
