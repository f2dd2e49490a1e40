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

QImage decodeStreamed(const QByteArray &bytes, const QSize &target, bool *streamable)
{
    QImage rows(target, QImage::Format_RGB32);
    int received = 0;
    const PictureCodec::Streamed result =
        PictureCodec::streamAt(bytes, PictureCodec::formatOf(bytes), target, [&](const uchar *row) {
            if (received < rows.height())
                std::copy_n(row, rows.bytesPerLine(), rows.scanLine(received));
            ++received;
            return true;
        });
    *streamable = result != PictureCodec::Streamed::NotStreamable;
    fuzz::check(result == PictureCodec::Streamed::Done ? received == target.height() : received <= target.height(),
                "the streamed decode gives each row once", QByteArray::number(received));
    return result == PictureCodec::Streamed::Done ? rows : QImage();
}
