#include "GifWriter.h"

#include <QIODevice>
#include <QImage>

#include <gif_lib.h>
#include <libimagequant.h>

#include <memory>
#include <vector>

namespace {

struct LiqAttrFree { void operator()(liq_attr *p) const { liq_attr_destroy(p); } };
struct LiqImageFree { void operator()(liq_image *p) const { liq_image_destroy(p); } };
struct LiqResultFree { void operator()(liq_result *p) const { liq_result_destroy(p); } };
struct ColorMapFree { void operator()(ColorMapObject *p) const { GifFreeMapObject(p); } };

int writeToDevice(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *out = static_cast<QIODevice *>(gif->UserData);
    return int(out->write(reinterpret_cast<const char *>(bytes), length));
}

// Closes the encoder on every path; giflib frees the handle even when closing fails.
class GifFile
{
public:
    explicit GifFile(QIODevice *out) { m_gif = EGifOpen(out, writeToDevice, &m_error); }
    ~GifFile() { close(); }
    GifFileType *get() const { return m_gif; }
    bool close()
    {
        if (!m_gif)
            return false;
        const bool ok = EGifCloseFile(m_gif, &m_error) == GIF_OK;
        m_gif = nullptr;
        return ok;
    }

private:
    GifFileType *m_gif = nullptr;
    int m_error = 0;
};

} // namespace

namespace GifWriter {

bool write(const QImage &image, QIODevice *out)
{
    if (image.isNull() || !out)
        return false;
    // GIF sizes are 16-bit.
    if (image.width() > 0xFFFF || image.height() > 0xFFFF)
        return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return false;
    const int width = rgba.width();
    const int height = rgba.height();

    std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), 256) != LIQ_OK)
        return false;
    // Rows point into the converted image; it outlives the quantiser.
    std::vector<void *> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<uchar *>(rgba.constScanLine(y));
    std::unique_ptr<liq_image, LiqImageFree> liqImage(
        liq_image_create_rgba_rows(attr.get(), rows.data(), width, height, 0));
    if (!liqImage)
        return false;
    liq_result *rawResult = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult)
        return false;
    std::unique_ptr<liq_result, LiqResultFree> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);

    std::vector<unsigned char> indices(size_t(width) * size_t(height));
    if (liq_write_remapped_image(result.get(), liqImage.get(), indices.data(), indices.size()) != LIQ_OK)
        return false;
    const liq_palette *palette = liq_get_palette(result.get());
    if (!palette || palette->count == 0)
        return false;

    // giflib wants a power-of-two table; the unused entries stay black.
    int tableSize = 2;
    while (tableSize < int(palette->count))
        tableSize *= 2;
    std::unique_ptr<ColorMapObject, ColorMapFree> map(GifMakeMapObject(tableSize, nullptr));
    if (!map)
        return false;
    int transparent = NO_TRANSPARENT_COLOR;
    for (int i = 0; i < tableSize; ++i) {
        GifColorType &c = map->Colors[i];
        if (i < int(palette->count)) {
            const liq_color &p = palette->entries[i];
            c.Red = p.r;
            c.Green = p.g;
            c.Blue = p.b;
            if (p.a < 128 && transparent == NO_TRANSPARENT_COLOR)
                transparent = i;
        } else {
            c.Red = c.Green = c.Blue = 0;
        }
    }
    if (transparent != NO_TRANSPARENT_COLOR) {
        // Only one entry can be transparent in a GIF; the others become opaque.
        for (unsigned char &index : indices)
            if (palette->entries[index].a < 128)
                index = static_cast<unsigned char>(transparent);
    }

    GifFile gif(out);
    if (!gif.get())
        return false;
    EGifSetGifVersion(gif.get(), transparent != NO_TRANSPARENT_COLOR);
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) != GIF_OK)
        return false;
    if (transparent != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
            return false;
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK)
        return false;
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif.get(), indices.data() + size_t(y) * size_t(width), width) != GIF_OK)
            return false;
    return gif.close();
}

} // namespace GifWriter
