#pragma once

#include "AlbumInfo.h"
#include "MusicBrainzRelease.h"
#include "OnlineSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AnswerCache;
class QNetworkAccessManager;
class QNetworkReply;
class RateLimiter;

// Looks a disc ID up on the MusicBrainz web service and fills an album from
// the release the user chooses, with its front and back pictures from the
// Cover Art Archive. Keeps the services' rules: our User-Agent on every
// request, one request a second per service, answers cached on disk, and
// nothing asked unless a call here asks it. One lookup at a time.
class MusicBrainzClient : public QObject
{
    Q_OBJECT
public:
    explicit MusicBrainzClient(OnlineSettings settings, QObject *parent = nullptr);
    ~MusicBrainzClient() override;

    // Tests pace the services by a clock of their own.
    void setRateLimiters(std::shared_ptr<RateLimiter> musicBrainz, std::shared_ptr<RateLimiter> coverArt);

    // Ends in releasesFound (at least one) or failed.
    void lookUpDisc(const QString &discId);
    // Ends in albumReady: the release's words and whatever pictures the
    // archive has (what it has not is among the album's warnings). Only the
    // medium holding the looked-up disc unless `allMedia`.
    void fetchAlbum(const MusicBrainzRelease &release, bool allMedia = false);
    // Drops what is under way; nothing more is emitted for it.
    void cancel();
    bool isBusy() const { return m_busy; }

    const OnlineSettings &settings() const { return m_settings; }

signals:
    void releasesFound(const QList<MusicBrainzRelease> &releases);
    void albumReady(const AlbumInfo &album);
    void failed(const QString &message);
    void status(const QString &message); // what is being waited for

private:
    struct Answer
    {
        int httpStatus = 0;
        bool timedOut = false;
        bool unreachable = false;
        bool tooLarge = false;  // more than an answer of its kind could be
        bool complete = false;  // a whole 200 answer
        bool fromCache = false;
        QString address;
        QString detail;
        QByteArray body;
    };
    using Done = std::function<void(const Answer &)>;

    void get(const QString &address, const std::shared_ptr<RateLimiter> &limiter, bool json, const Done &done);
    void send(const QString &address, bool json, const Done &done);
    void fetchPicture(const QString &release, const char *which, AlbumInfo album, bool front);
    QString lookupFailure(const Answer &a) const;
    void keep(const Answer &a);

    OnlineSettings m_settings;
    QNetworkAccessManager *m_network;
    std::unique_ptr<AnswerCache> m_cache;
    std::shared_ptr<RateLimiter> m_musicBrainzPace;
    std::shared_ptr<RateLimiter> m_coverArtPace;
    quint64 m_generation = 0; // answers of a cancelled lookup are dropped
    bool m_busy = false;
    QString m_discId;
};
