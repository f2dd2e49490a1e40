#include "AlbumInfo.h"

AlbumInfo AlbumInfo::onlyDisc(int number) const
{
    AlbumInfo out = *this;
    QList<DiscInfo> kept;
    for (const DiscInfo &disc : discs)
        if (disc.number == number)
            kept.append(disc);
    if (!kept.isEmpty())
        out.discs = kept;
    return out;
}

int AlbumInfo::trackCount() const
{
    int n = 0;
    for (const DiscInfo &disc : discs)
        n += int(disc.tracks.size());
    return n;
}

namespace AlbumWords {

QString time(qint64 lengthMs)
{
    if (lengthMs <= 0)
        return {};
    const qint64 seconds = (lengthMs + 500) / 1000; // players round to the nearest second
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(m).arg(ss);
}

AlbumText coverWords(const AlbumInfo &album)
{
    AlbumText w;
    w.frontTitle = album.title;
    w.frontArtist = album.artist;
    if (album.artist.isEmpty() || album.title.isEmpty())
        w.spine = album.title.isEmpty() ? album.artist : album.title;
    else
        w.spine = album.artist + QStringLiteral(" - ") + album.title;
    const bool headings = album.discs.size() > 1;
    for (const DiscInfo &disc : album.discs) {
        if (headings) {
            QString heading = QStringLiteral("Disc %1").arg(disc.number);
            if (!disc.title.isEmpty())
                heading += QStringLiteral(": ") + disc.title;
            w.trackLines.append({heading, QString(), true});
        }
        for (const TrackInfo &t : disc.tracks) {
            QString text = QStringLiteral("%1. ").arg(t.number);
            if (album.variousArtists && !t.artist.isEmpty())
                text += t.artist + QStringLiteral(" - ");
            text += t.title;
            w.trackLines.append({text, time(t.lengthMs), false});
        }
    }
    return w;
}

} // namespace AlbumWords
