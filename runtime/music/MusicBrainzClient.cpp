#include "MusicBrainzClient.h"

#include "AnswerCache.h"
#include "PictureCheck.h"
#include "RateLimiter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

constexpr qint64 MaxJsonBytes = qint64(16) << 20;

const char *const Unreachable = "MusicBrainz could not be reached: check the network connection.";

} // namespace

MusicBrainzClient::MusicBrainzClient(OnlineSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_network(new QNetworkAccessManager(this)),
      m_cache(std::make_unique<AnswerCache>(m_settings.cacheDir())),
      m_musicBrainzPace(RateLimiter::forService(QUrl(m_settings.musicBrainz).host())),
      m_coverArtPace(RateLimiter::forService(QUrl(m_settings.coverArtArchive).host()))
{
    qRegisterMetaType<AlbumInfo>();
    qRegisterMetaType<MusicBrainzRelease>();
}

MusicBrainzClient::~MusicBrainzClient() = default;

void MusicBrainzClient::setRateLimiters(std::shared_ptr<RateLimiter> musicBrainz, std::shared_ptr<RateLimiter> coverArt)
{
    m_musicBrainzPace = std::move(musicBrainz);
    m_coverArtPace = std::move(coverArt);
}

void MusicBrainzClient::cancel()
{
    ++m_generation;
    m_busy = false;
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
}

void MusicBrainzClient::get(const QString &address, const std::shared_ptr<RateLimiter> &limiter, bool json,
                            const Done &done)
{
    const quint64 generation = m_generation;
    auto guarded = [this, generation, done](const Answer &a) {
        if (generation == m_generation)
            done(a);
    };
    if (const auto cached = m_cache->get(address)) {
        Answer a;
        a.httpStatus = 200;
        a.body = *cached;
        a.fromCache = true;
        QTimer::singleShot(0, this, [guarded, a] { guarded(a); });
        return;
    }
    const qint64 wait = limiter ? limiter->reserve() : 0;
    QTimer::singleShot(int(wait), Qt::PreciseTimer, this, [this, address, json, guarded, generation] {
        if (generation == m_generation)
            send(address, json, guarded);
    });
}

void MusicBrainzClient::send(const QString &address, bool json, const Done &done)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.userAgent());
    if (json)
        request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(m_settings.timeoutMs);
    // A JSON answer is some kilobytes, a picture within the picture budget;
    // anything larger is not what we asked for and is not held in memory.
    const qint64 limit = json ? MaxJsonBytes : PictureCodec::MaxFileBytes;
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, tooLarge](qint64 received, qint64) {
        if (received > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, address, done, timedOut, tooLarge, limit] {
        reply->deleteLater();
        Answer a;
        a.timedOut = *timedOut;
        a.tooLarge = *tooLarge;
        a.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.detail = reply->errorString();
        if (reply->isOpen())
            a.body = reply->readAll();
        // A fast server's whole answer may be in before its progress is heard.
        if (a.body.size() > limit) {
            a.tooLarge = true;
            a.body.clear();
        }
        a.complete = a.httpStatus == 200 && reply->error() == QNetworkReply::NoError && !a.tooLarge;
        if (a.httpStatus == 200 && !a.complete)
            a.httpStatus = 0; // cut short: not an answer
        // No answer at all, and not because we stopped it: the network.
        if (!a.timedOut && !a.tooLarge && a.httpStatus == 0 && reply->error() != QNetworkReply::NoError)
            a.unreachable = true;
        a.address = address;
        done(a);
    });
}

QString MusicBrainzClient::lookupFailure(const Answer &a) const
{
    if (a.timedOut)
        return QStringLiteral("MusicBrainz did not answer in time; try again later.");
    if (a.tooLarge)
        return QStringLiteral("MusicBrainz's answer could not be read.");
    if (a.unreachable)
        return QString::fromLatin1(Unreachable);
    if (a.httpStatus == 503)
        return QStringLiteral("MusicBrainz asks us to slow down; try again in a minute.");
    if (a.httpStatus == 404)
        return QStringLiteral("MusicBrainz does not know this disc.");
    return QStringLiteral("MusicBrainz answered with an error (HTTP %1).").arg(a.httpStatus);
}

// Only answers that were used are kept: a broken or empty one would
// otherwise stand for the service for days.
void MusicBrainzClient::keep(const Answer &a)
{
    if (a.complete && !a.fromCache)
        m_cache->put(a.address, a.body);
}

void MusicBrainzClient::lookUpDisc(const QString &discId)
{
    cancel();
    // Disc IDs are 28 characters of [A-Za-z0-9._-]; anything else is not sent.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._-]{28}$"));
    if (!shape.match(discId).hasMatch()) {
        QTimer::singleShot(0, this, [this] { emit failed(QStringLiteral("That is not a disc ID.")); });
        return;
    }
    m_busy = true;
    m_discId = discId;
    const QString address = m_settings.musicBrainz + QStringLiteral("/ws/2/discid/") + discId
                            + QStringLiteral("?inc=artist-credits+labels+recordings&fmt=json");
    emit status(QStringLiteral("Asking MusicBrainz about the disc…"));
    get(address, m_musicBrainzPace, true, [this, discId](const Answer &a) {
        m_busy = false;
        if (a.httpStatus != 200) {
            emit failed(lookupFailure(a));
            return;
        }
        const MusicBrainzAnswer::Parsed parsed = MusicBrainzAnswer::parseDiscAnswer(a.body, discId);
        if (!parsed.ok)
            emit failed(QStringLiteral("MusicBrainz's answer could not be read."));
        else if (parsed.releases.isEmpty())
            emit failed(QStringLiteral("MusicBrainz does not know this disc."));
        else {
            keep(a);
            emit releasesFound(parsed.releases);
        }
    });
}

void MusicBrainzClient::fetchAlbum(const MusicBrainzRelease &release, bool allMedia)
{
    cancel();
    m_busy = true;
    AlbumInfo album = MusicBrainzAnswer::toAlbum(release, allMedia);
    fetchPicture(release.id, "front", album, true);
}

// Front first, then back, one after the other so the archive's pace holds.
void MusicBrainzClient::fetchPicture(const QString &release, const char *which, AlbumInfo album, bool front)
{
    const QString address =
        m_settings.coverArtArchive + QStringLiteral("/release/%1/%2-1200").arg(release, QLatin1String(which));
    emit status(QStringLiteral("Fetching the %1 picture from the Cover Art Archive…").arg(QLatin1String(which)));
    get(address, m_coverArtPace, false, [this, release, which, album, front, address](const Answer &a) mutable {
        const QString role = QLatin1String(which);
        if (a.httpStatus == 200) {
            QByteArray format;
            const PictureCodec::Refusal refusal = checkPicture(a.body, &format);
            if (refusal == PictureCodec::Refusal::None) {
                (front ? album.front : album.back) = AlbumPicture{a.body, format, address};
                keep(a);
            } else
                album.warnings.append(QStringLiteral("The %1 picture from the Cover Art Archive was not taken: %2.")
                                          .arg(role, PictureCodec::reasonText(refusal)));
        } else if (a.httpStatus == 404) {
            album.warnings.append(QStringLiteral("The Cover Art Archive has no %1 picture for this release.").arg(role));
        } else if (a.tooLarge) {
            album.warnings.append(QStringLiteral("The %1 picture from the Cover Art Archive was not taken: %2.")
                                      .arg(role, PictureCodec::reasonText(PictureCodec::Refusal::FileTooLarge)));
        } else if (a.timedOut) {
            album.warnings.append(
                QStringLiteral("The Cover Art Archive did not send the %1 picture in time.").arg(role));
        } else if (a.unreachable) {
            album.warnings.append(
                QStringLiteral("The %1 picture could not be fetched: the Cover Art Archive could not be reached.")
                    .arg(role));
        } else {
            album.warnings.append(QStringLiteral("The Cover Art Archive answered with an error (HTTP %1) for the "
                                                 "%2 picture.")
                                      .arg(a.httpStatus)
                                      .arg(role));
        }
        if (front) {
            fetchPicture(release, "back", album, false);
            return;
        }
        m_busy = false;
        emit albumReady(album);
    });
}
