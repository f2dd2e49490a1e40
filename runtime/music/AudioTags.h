#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one audio file's tags say, read through TagLib.
struct AudioTags
{
    bool ok = false;       // the file opened and its format was recognised
    QString title;
    QString artist;
    QString albumArtist;
    QString album;
    QString year;          // four digits, or empty
    int track = 0;
    int disc = 0;          // 0 when untagged
    QString discTitle;
    qint64 lengthMs = 0;
    QByteArray front;      // embedded pictures, as stored
    QByteArray back;

    // Reads `path`; a file TagLib cannot open comes back with ok false.
    static AudioTags read(const QString &path);

    // Only the stream's length (for a CUE sheet's last track); 0 when unknown.
    static qint64 lengthOf(const QString &path);

    // The lower-case extensions of the formats read: flac, mp3, ogg, ...
    static const QStringList &extensions();
};
