#pragma once

class QImage;
class QIODevice;

// GIF through giflib, with a 256-colour palette chosen by libimagequant and
// dithered, so that photographs keep their gradients.
namespace GifWriter {

bool write(const QImage &image, QIODevice *out);

} // namespace GifWriter
