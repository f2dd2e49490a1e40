#pragma once

#include "PictureCodec.h"

#include <QByteArray>

// Whether the picture module would take these bytes as a cover: the same
// byte budget as a picture file, then the header and data checks of a
// decode. Refusal::None when taken; `format` then names the format.
inline PictureCodec::Refusal checkPicture(const QByteArray &bytes, QByteArray *format)
{
    if (bytes.size() > PictureCodec::MaxFileBytes)
        return PictureCodec::Refusal::FileTooLarge;
    const PictureCodec::Decoded d = PictureCodec::decodeForScreen(bytes, QSize(1, 1));
    if (format)
        *format = d.format;
    return d.refusal;
}
