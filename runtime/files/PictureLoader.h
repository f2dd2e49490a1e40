#pragma once

#include "Picture.h"

#include <QString>

// Loads a BMP, GIF or JPEG file, decided by content; anything else fails.
// The slot keeps the encoded bytes and a screen-size copy only.
Picture LoadPicture(const QString &file, QString *error = nullptr);
