#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// PNG and TIFF files of 16 bits a channel, read straight to 8 bits a channel
// (as scanners' large files are): Qt's readers would hold them at 8 bytes a
// pixel, twice what the pixel budget allows for the largest pictures. Their
// libraries' own messages are kept off standard error; a failure's reason is
// given back instead.
namespace DeepPictures {

// Whether the header says 16 bits a channel.
bool isDeepPng(const QByteArray &bytes);
bool isDeepTiff(const QByteArray &bytes);

// The picture as 32-bit pixels (RGB32 when opaque); null, with *why set, when it
// cannot be read.
QImage readPng(const QByteArray &bytes, QString *why);
QImage readTiff(const QByteArray &bytes, QString *why);

// Keeps libtiff's warnings and errors off standard error, for Qt's TIFF
// reader too: the reason for a refusal is reported by the program itself.
void quietLibraries();

} // namespace DeepPictures
