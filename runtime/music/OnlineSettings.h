#pragma once

#include <QString>

// Where the online lookups go and how long they may take, from kovra2.ini,
// section [ONLINE]: MusicBrainz=, CoverArtArchive=, Contact=, TimeoutMs=.
struct OnlineSettings
{
    static constexpr const char *Section = "ONLINE";
    static constexpr const char *MusicBrainzKey = "MusicBrainz";
    static constexpr const char *CoverArtArchiveKey = "CoverArtArchive";
    static constexpr const char *ContactKey = "Contact";
    static constexpr const char *TimeoutKey = "TimeoutMs";

    QString musicBrainz = QStringLiteral("https://musicbrainz.org");
    QString coverArtArchive = QStringLiteral("https://coverartarchive.org");
    // The service asks every program for a way to reach its makers; until the
    // project has a mailbox of its own this is its placeholder address.
    QString contact = QStringLiteral("kovra2@example.org");
    int timeoutMs = 15000;
    QString cacheFolder; // empty: $XDG_CACHE_HOME/kovra2

    // The settings file's values over the defaults; `file` empty: the one in use.
    static OnlineSettings read(const QString &file = QString());

    // "Kovra2/2.0.0 ( kovra2@example.org )"
    QString userAgent() const;
    // $XDG_CACHE_HOME/kovra2, or ~/.cache/kovra2 when the variable is unset,
    // empty or relative.
    QString cacheDir() const;
};
