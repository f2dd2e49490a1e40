#pragma once

#include "CoverSetContents.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

// The two sets the save tool writes in turn, a few megabytes each, so that
// a kill lands in the middle of a save often. The test builds the same two
// to tell which one the file holds.
namespace KillSets {

inline QByteArray noiseBmp(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Fixed, or the header would follow the screen of whichever process writes it.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(image);
    return bytes;
}

// `which` 0 or 1.
inline CoverSetContents set(int which)
{
    CoverSetContents c;
    const QStringList kinds = which == 0 ? QStringList{QStringLiteral("Front"), QStringLiteral("Back")}
                                         : QStringList{QStringLiteral("Front"), QStringLiteral("Inside"), QStringLiteral("DVD")};
    for (int i = 0; i < kinds.size(); ++i) {
        CoverSetEntry e;
        e.picture.bytes = noiseBmp(700, 500, quint32(which * 10 + i + 1));
        e.picture.format = "bmp";
        e.picture.originalName = QStringLiteral("%1-%2.bmp").arg(which).arg(i);
        e.fit = which == 0 ? QStringLiteral("fit") : QStringLiteral("fill");
        c.covers.insert(kinds.at(i), e);
    }
    c.ticked = QStringList{kinds.first()};
    c.active = kinds.last();
    c.extra.insert(QStringLiteral("which"), which);
    return c;
}

} // namespace KillSets
