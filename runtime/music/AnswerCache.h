#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Online answers kept on disk by the address they came from, so a disc
// looked up twice asks the service once.
class AnswerCache
{
public:
    static constexpr qint64 MaxAgeSeconds = qint64(7) * 24 * 3600; // releases get corrected

    explicit AnswerCache(QString folder);

    std::optional<QByteArray> get(const QString &address) const;
    // False when it cannot be written (the answer is then simply not kept).
    bool put(const QString &address, const QByteArray &answer) const;

    QString fileFor(const QString &address) const;

private:
    QString m_folder;
};
