#pragma once

#include "Picture.h"
#include "PictureCodec.h"

#include <QSize>
#include <QString>

#include <atomic>

// Loads a picture file into a Picture: the format decided by content, the
// whole file checked, its encoded bytes kept, and a screen copy decoded at
// reduced scale that still covers `screenCover` pixels (see PictureCodec).
// A file that is not a picture, is cut off or damaged, or is over the size
// budget gives a null picture; `reason` then gets the refusal as the user
// reads it ("damaged or cut off", "larger than 120 megapixels", ...).
Picture LoadPicture(const QString &file, const QSize &screenCover, QString *reason = nullptr);
Picture LoadPicture(const QString &file, QString *reason = nullptr);

// The same, with the refusal itself. Setting `stop` (from another thread)
// ends the decode early; the load is then refused as Stopped.
Picture LoadPicture(const QString &file, const QSize &screenCover, PictureCodec::Refusal *refusal,
                    const std::atomic<bool> *stop = nullptr);

// A picture to print and never show: the file read and checked by its
// header and structure only (PictureCodec::inspect), nothing decoded and no
// screen copy made. It is decoded, where it needs to be, when it is drawn.
Picture CheckPicture(const QString &file, PictureCodec::Refusal *refusal);

namespace PictureLimits {

// Used when the caller names no screen size.
inline constexpr QSize DefaultScreenCover{512, 512};

} // namespace PictureLimits
