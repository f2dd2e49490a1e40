#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// Small tagged audio files made for a test: each file is described (format,
// tags, pictures to embed) and make_album.py writes them all at once with
// the encoders and python3-mutagen.
class AlbumFixture
{
public:
    struct File
    {
        File(QString name, QString format, QVariantMap tags = {}, double seconds = 2)
            : name(std::move(name)), format(std::move(format)), tags(std::move(tags)), seconds(seconds)
        {
        }
        QString name;   // relative to the fixture's folder: "01.flac", "CD1/01.mp3"
        QString format; // flac mp3 ogg opus m4a wv wav
        QVariantMap tags;
        QByteArray front; // picture bytes to embed
        QByteArray back;
        QString id3;      // "v23", "v24", "v1" for mp3
        double seconds = 2;
    };

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Writes the files; false (and `error`) when the tools failed.
    bool make(const QList<File> &files, QString *error = nullptr)
    {
        QJsonArray list;
        int n = 0;
        for (const File &f : files) {
            QJsonObject o;
            o[QStringLiteral("path")] = file(f.name);
            o[QStringLiteral("format")] = f.format;
            o[QStringLiteral("seconds")] = f.seconds;
            o[QStringLiteral("tags")] = QJsonObject::fromVariantMap(f.tags);
            if (!f.id3.isEmpty())
                o[QStringLiteral("id3")] = f.id3;
            for (const auto &[key, bytes] : {std::pair{"front", f.front}, std::pair{"back", f.back}}) {
                if (bytes.isEmpty())
                    continue;
                const QString pic = m_pictures.filePath(QStringLiteral("%1-%2").arg(n++).arg(QLatin1String(key)));
                writeFile(pic, bytes);
                o[QLatin1String(key)] = pic;
            }
            const QString dir = QFileInfo(file(f.name)).absolutePath();
            QDir().mkpath(dir);
            list.append(o);
        }
        const QString plan = m_pictures.filePath(QStringLiteral("album.json"));
        writeFile(plan, QJsonDocument(QJsonObject{{QStringLiteral("files"), list}}).toJson());
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {script(), plan});
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return ok;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    // A small picture of one colour, encoded.
    static QByteArray picture(const QColor &colour, const char *format = "JPG", QSize size = QSize(40, 30))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

private:
    static QString script()
    {
        return qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/music/make_album.py");
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_pictures;
};
