#pragma once

#include <QImage>
#include <QSize>

class Picture;

// The picture at the given pixel size, for a device that prints it at that
// size: decoded from its own bytes where it has them, a JPEG scaled while it
// is decoded, so that the full-size bitmap never exists at once with the
// scaled one. Null when it cannot be decoded.
QImage pictureAtSize(const Picture &picture, const QSize &size);

// Whether the picture's bytes look decodable at all, before a document is
// opened for it (a document opened for nothing would still give a sheet).
bool pictureLooksDecodable(const Picture &picture);
