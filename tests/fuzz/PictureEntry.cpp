#include "PictureEntry.h"

#include "FuzzSupport.h"
#include "PictureCodec.h"
#include "PictureLoader.h"

#include <QFile>

namespace {

Picture load(const QByteArray &bytes, const QSize &cover)
{
    // The loader reads files only; the same scratch file serves every run.
    const QString file = fuzz::scratch() + QStringLiteral("/picture");
    QFile out(file);
    fuzz::check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size(),
                "scratch file written");
    out.close();
    return LoadPicture(file, cover);
}

} // namespace

DecodedPicture decodePicture(const QByteArray &bytes, const QSize &screenCover)
{
    const Picture p = load(bytes, screenCover);
    DecodedPicture d;
    d.ok = !p.isNull();
    if (d.ok) {
        d.size = p.size();
        d.screen = p.screenImage();
    }
    return d;
}

QImage decodeFull(const QByteArray &bytes)
{
    return load(bytes, QSize(16, 16)).fullImage();
}

QImage decodeScaled(const QByteArray &bytes, const QSize &target)
{
    return PictureCodec::decodeAt(bytes, PictureCodec::formatOf(bytes), target);
}
