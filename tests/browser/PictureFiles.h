#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// Picture files written for the tests: real encodings, plus the broken ones a
// user's folder may hold.
namespace PictureFiles {

QImage pattern(int width, int height);           // a smooth picture with detail
QByteArray jpeg(int width, int height, int quality = 85, bool progressive = false);
QByteArray grayJpeg(int width, int height);
QByteArray cmykJpeg(int width, int height);
QByteArray png(int width, int height);
QByteArray bmp(int width, int height);
QByteArray rleBmp(int width, int height);        // 8 bits a pixel, run-length coded
// The same, its data ending (a proper end of bitmap) after `codedRows` rows.
QByteArray rleBmp(int width, int height, int codedRows);
QByteArray gif(int width, int height);           // two colours, minimal LZW
// A valid progressive JPEG of `scans` scans (up to 570): each coefficient of
// each colour sent in its own scan, in three steps of precision, the way a
// file made to take minutes to decode is built.
QByteArray manyScanJpeg(int width, int height, int scans);
// Headers that claim a huge picture and then end.
QByteArray hugeJpegHeader(int width, int height);
QByteArray hugeBmpHeader(int width, int height);
QByteArray hugeGifHeader(int width, int height);

void write(const QString &path, const QByteArray &bytes);

} // namespace PictureFiles
