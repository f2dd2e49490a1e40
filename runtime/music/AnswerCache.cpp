#include "AnswerCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

AnswerCache::AnswerCache(QString folder) : m_folder(std::move(folder)) {}

QString AnswerCache::fileFor(const QString &address) const
{
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash);
}

std::optional<QByteArray> AnswerCache::get(const QString &address) const
{
    const QString path = fileFor(address);
    const QFileInfo info(path);
    if (!info.isFile() || info.lastModified().secsTo(QDateTime::currentDateTime()) > MaxAgeSeconds)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool AnswerCache::put(const QString &address, const QByteArray &answer) const
{
    if (!QDir().mkpath(m_folder))
        return false;
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile f(fileFor(address));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(answer);
    return f.commit();
}
