#include "OnlineSettings.h"

#include "PrivateProfile.h"
#include "SettingsLocation.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#ifndef KOVRA_VERSION
#error "KOVRA_VERSION is set by the build"
#endif

namespace {

constexpr int BufferSize = 512;

// Only http(s) addresses are taken: anything else keeps the default.
QString address(const QString &stored, const QString &fallback)
{
    QString v = stored.trimmed();
    while (v.endsWith(QLatin1Char('/')))
        v.chop(1);
    const QUrl url(v);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return fallback;
    return v;
}

} // namespace

OnlineSettings OnlineSettings::read(const QString &file)
{
    OnlineSettings s;
    const QString path = file.isEmpty() ? SettingsLocation::readPath() : file;
    const QString section = QString::fromLatin1(Section);
    auto value = [&](const char *key) {
        return Profile::readString(section, QString::fromLatin1(key), QString(), path, BufferSize);
    };
    s.musicBrainz = address(value(MusicBrainzKey), s.musicBrainz);
    s.coverArtArchive = address(value(CoverArtArchiveKey), s.coverArtArchive);
    // The contact goes into a header: no line breaks or parentheses.
    const QString contact = value(ContactKey).trimmed();
    if (!contact.isEmpty() && !contact.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f()\\x7f]"))))
        s.contact = contact;
    bool ok = false;
    const int timeout = value(TimeoutKey).trimmed().toInt(&ok);
    if (ok && timeout >= 100 && timeout <= 300000)
        s.timeoutMs = timeout;
    return s;
}

QString OnlineSettings::userAgent() const
{
    return QStringLiteral("Kovra2/%1 ( %2 )").arg(QStringLiteral(KOVRA_VERSION), contact);
}

QString OnlineSettings::cacheDir() const
{
    if (!cacheFolder.isEmpty())
        return cacheFolder;
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base = !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/kovra2");
}
