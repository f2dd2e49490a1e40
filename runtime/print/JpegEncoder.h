#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

// Pictures that may lose a little go into a document as JPEG: rows of 32-bit
// pixels (QImage::Format_RGB32's layout) in, the file's bytes out, grown as
// they fill so no worst-case buffer is taken. Rows may come one at a time, as
// a decoder finishes them, so the picture never has to exist whole.
class JpegEncoder
{
public:
    explicit JpegEncoder(const QSize &size);
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;

    // False once anything failed; further rows are ignored.
    bool addRow(const uchar *rgb32);
    // The whole file, or empty when a row is missing or the encoder failed.
    QByteArray finish();

    // An opaque image in one go; empty for a null image or one with alpha.
    static QByteArray encode(const QImage &image);

private:
    struct State;
    std::unique_ptr<State> d;
};
