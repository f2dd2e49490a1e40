#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The one call the picture fuzz target makes: a file's bytes in, what the
// program's decoder made of them out. Pointing the target at another decoder
// means changing PictureEntry.cpp only.
struct DecodedPicture
{
    bool ok = false;
    QSize size;        // the full size the decoder reports
    QImage screen;     // the small copy for the screen
};

DecodedPicture decodePicture(const QByteArray &bytes, const QSize &screenCover);

// The full-resolution decode of a picture decodePicture() accepted.
QImage decodeFull(const QByteArray &bytes);

// The print side's decode at device size: null, or exactly `target`.
QImage decodeScaled(const QByteArray &bytes, const QSize &target);

// The print side's decode at device size, a row at a time: the rows stacked
// into an image when every row came (exactly `target` of them), null when the
// decoder gave up or cannot stream this picture; `streamable` says which.
QImage decodeStreamed(const QByteArray &bytes, const QSize &target, bool *streamable);
