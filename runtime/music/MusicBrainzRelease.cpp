#include "MusicBrainzRelease.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// An artist credit is a list of names each with the words joining it to the next.
QString credit(const QJsonValue &value)
{
    QString out;
    for (const QJsonValue &part : value.toArray()) {
        const QJsonObject o = part.toObject();
        QString name = o.value(QLatin1String("name")).toString();
        if (name.isEmpty())
            name = o.value(QLatin1String("artist")).toObject().value(QLatin1String("name")).toString();
        out += name + o.value(QLatin1String("joinphrase")).toString();
    }
    return out.trimmed();
}

MusicBrainzMedium medium(const QJsonObject &o, const QString &discId, const QString &releaseArtist)
{
    MusicBrainzMedium m;
    m.position = o.value(QLatin1String("position")).toInt(1);
    m.title = o.value(QLatin1String("title")).toString();
    for (const QJsonValue &disc : o.value(QLatin1String("discs")).toArray())
        if (disc.toObject().value(QLatin1String("id")).toString() == discId)
            m.holdsDisc = true;
    for (const QJsonValue &tv : o.value(QLatin1String("tracks")).toArray()) {
        const QJsonObject t = tv.toObject();
        const QJsonObject recording = t.value(QLatin1String("recording")).toObject();
        TrackInfo track;
        track.number = t.value(QLatin1String("position")).toInt(int(m.tracks.size()) + 1);
        track.title = t.value(QLatin1String("title")).toString();
        if (track.title.isEmpty())
            track.title = recording.value(QLatin1String("title")).toString();
        track.artist = credit(t.value(QLatin1String("artist-credit")));
        if (track.artist.isEmpty())
            track.artist = credit(recording.value(QLatin1String("artist-credit")));
        if (track.artist.isEmpty())
            track.artist = releaseArtist;
        const QJsonValue length = t.value(QLatin1String("length")).isDouble() ? t.value(QLatin1String("length"))
                                                                                 : recording.value(QLatin1String("length"));
        track.lengthMs = length.isDouble() ? std::max<qint64>(0, qint64(length.toDouble())) : 0;
        m.tracks.append(track);
    }
    return m;
}

} // namespace

QString MusicBrainzRelease::caption() const
{
    QStringList details;
    for (const QString &d : {country, year(), label})
        if (!d.isEmpty())
            details.append(d);
    QString out = title;
    if (!artist.isEmpty())
        out += QStringLiteral(" – ") + artist;
    if (!details.isEmpty())
        out += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

namespace MusicBrainzAnswer {

Parsed parseDiscAnswer(const QByteArray &json, const QString &discId)
{
    Parsed out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    out.ok = true;
    const QJsonObject root = doc.object();
    // A disc ID answers with its releases; a table-of-contents match with a list of them.
    QJsonArray releases = root.value(QLatin1String("releases")).toArray();
    if (releases.isEmpty() && root.contains(QLatin1String("release-list")))
        releases = root.value(QLatin1String("release-list")).toArray();
    for (const QJsonValue &rv : releases) {
        const QJsonObject r = rv.toObject();
        MusicBrainzRelease release;
        release.id = r.value(QLatin1String("id")).toString();
        if (release.id.isEmpty())
            continue;
        release.title = r.value(QLatin1String("title")).toString();
        release.artist = credit(r.value(QLatin1String("artist-credit")));
        release.country = r.value(QLatin1String("country")).toString();
        release.date = r.value(QLatin1String("date")).toString();
        for (const QJsonValue &li : r.value(QLatin1String("label-info")).toArray()) {
            const QString name = li.toObject().value(QLatin1String("label")).toObject().value(QLatin1String("name")).toString();
            if (!name.isEmpty()) {
                release.label = name;
                break;
            }
        }
        for (const QJsonValue &mv : r.value(QLatin1String("media")).toArray())
            release.media.append(medium(mv.toObject(), discId, release.artist));
        out.releases.append(release);
    }
    return out;
}

AlbumInfo toAlbum(const MusicBrainzRelease &release, bool allMedia)
{
    AlbumInfo album;
    album.title = release.title;
    album.artist = release.artist;
    album.year = release.year();
    bool anyMarked = false;
    for (const MusicBrainzMedium &m : release.media)
        anyMarked = anyMarked || m.holdsDisc;
    QSet<QString> artists;
    for (const MusicBrainzMedium &m : release.media) {
        if (!allMedia && anyMarked && !m.holdsDisc)
            continue;
        album.discs.append(DiscInfo{m.position, m.title, m.tracks});
        for (const TrackInfo &t : m.tracks)
            artists.insert(t.artist);
    }
    album.variousArtists = artists.size() > 1;
    if (album.artist.isEmpty())
        album.artist = album.variousArtists || artists.isEmpty() ? QString::fromLatin1(AlbumWords::VariousArtists)
                                                                   : *artists.begin();
    return album;
}

} // namespace MusicBrainzAnswer
