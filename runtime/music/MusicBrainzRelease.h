#pragma once

#include "AlbumInfo.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// One release the MusicBrainz database lists for a disc ID, as the user
// chooses among them.
struct MusicBrainzMedium
{
    int position = 1;
    QString title;
    bool holdsDisc = false; // this medium carries the disc ID looked up
    QList<TrackInfo> tracks;
};

struct MusicBrainzRelease
{
    QString id;       // the release's MBID
    QString title;
    QString artist;   // the artist credit as printed
    QString country;
    QString date;     // "1990-05-01", "1990" or empty
    QString label;
    QList<MusicBrainzMedium> media;

    QString year() const { return date.left(4); }
    // "Title – Artist (GB, 1990, Label)": what a chooser lists.
    QString caption() const;
};

Q_DECLARE_METATYPE(MusicBrainzRelease)

namespace MusicBrainzAnswer {

struct Parsed
{
    bool ok = false; // the answer was the JSON the service sends
    QList<MusicBrainzRelease> releases;
};

// The releases of a /ws/2/discid/<id> answer; media holding `discId` marked.
Parsed parseDiscAnswer(const QByteArray &json, const QString &discId);

// The album words of a release: its title, artist credit, year, and the
// media holding the disc (all media when `allMedia` or when none is marked).
AlbumInfo toAlbum(const MusicBrainzRelease &release, bool allMedia = false);

} // namespace MusicBrainzAnswer
