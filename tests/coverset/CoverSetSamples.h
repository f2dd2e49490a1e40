#pragma once

#include "CoverSetContents.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>

// Cover sets the file tests write and read: every kind filled, each with a
// picture in a format of its own, fit modes, the editor's data and keys a
// later version might add.
namespace CoverSetSamples {

inline const QStringList Kinds{QStringLiteral("Front"), QStringLiteral("Inside"), QStringLiteral("Back"),
                               QStringLiteral("DVD"),   QStringLiteral("Mini"),   QStringLiteral("PSP"),
                               QStringLiteral("DS"),    QStringLiteral("SLIM")};

// A 1 x 1 GIF: Qt writes none.
inline QByteArray tinyGif()
{
    static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0,
                                        ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    return QByteArray(reinterpret_cast<const char *>(gif), sizeof gif);
}

inline bool canWrite(const char *format)
{
    return QImageWriter::supportedImageFormats().contains(format);
}

// A picture of `format`, `seed` making each one's bytes differ.
inline CoverSetPicture picture(const char *format, int seed, const QString &originalName)
{
    QImage image = TestPictures::quadrants(40 + seed, 30 + seed);
    CoverSetPicture p;
    p.format = format;
    p.originalName = originalName;
    p.bytes = p.format == "gif" ? tinyGif() : TestPictures::encode(image, format, 90);
    return p;
}

inline CoverSetContents fullSet()
{
    const QList<QByteArray> wanted{"jpeg", "png", "bmp", "tiff", "webp", "gif", "jpeg", "png"};
    const QStringList fits{QStringLiteral("stretch"), QStringLiteral("fit"), QStringLiteral("fill"), QString()};
    CoverSetContents set;
    for (int i = 0; i < Kinds.size(); ++i) {
        QByteArray format = wanted.at(i);
        if (format != "gif" && !canWrite(format.constData()))
            format = "png";
        CoverSetEntry entry;
        entry.picture = picture(format.constData(), i,
                                QStringLiteral("Élan – %1 cover №%2.%3").arg(Kinds.at(i)).arg(i).arg(QString::fromLatin1(format)));
        entry.fit = fits.at(i % fits.size());
        entry.extra.insert(QStringLiteral("turn"), 90 * (i % 4));
        entry.extra.insert(QStringLiteral("words"),
                           QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("Side %1").arg(i)},
                                                  {QStringLiteral("size"), 12.5 + i}}});
        set.covers.insert(Kinds.at(i), entry);
    }
    set.ticked = QStringList{QStringLiteral("Front"), QStringLiteral("Inside"), QStringLiteral("Back")};
    set.active = QStringLiteral("Back");
    set.extra.insert(QStringLiteral("paper"), QStringLiteral("A4"));
    set.extra.insert(QStringLiteral("futureSetting"), QJsonObject{{QStringLiteral("nested"), true}});
    return set;
}

} // namespace CoverSetSamples
