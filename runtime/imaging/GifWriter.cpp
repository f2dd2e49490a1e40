#include "GifWriter.h"

#include <QIODevice>
#include <QImage>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <climits>
#include <cmath>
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

namespace {

constexpr int SampleLimit = 2'000'000; // pixels the palette is chosen from

// Floyd-Steinberg error diffusion onto the palette. Nearest colours are looked
// up in a table of 64 levels per channel, filled as colours come up: a
// photograph needs only a small part of it, and the diffused error hides the
// table's coarseness.
void ditherOnto(const QImage &rgba, const liq_palette &palette, int transparent, std::vector<unsigned char> &indices)
{
    const int width = rgba.width();
    const int height = rgba.height();
    std::vector<int16_t> nearestCache(1 << 18, -1);
    auto nearest = [&](int r, int g, int b) {
        const int key = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
        int16_t &cached = nearestCache[size_t(key)];
        if (cached >= 0)
            return int(cached);
        const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
        int best = 0;
        int bestDistance = INT_MAX;
        for (unsigned i = 0; i < palette.count; ++i) {
            const liq_color &c = palette.entries[i];
            if (c.a < 128)
                continue; // transparent entries are for transparent pixels only
            const int dr = cr - c.r, dg = cg - c.g, db = cb - c.b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int(i);
            }
        }
        cached = int16_t(best);
        return best;
    };

    // Errors of this line and the next, in sixteenths, with a margin each side.
    std::vector<int> current(size_t(width + 2) * 3, 0), next(size_t(width + 2) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uchar *line = rgba.constScanLine(y);
        std::fill(next.begin(), next.end(), 0);
        unsigned char *out = indices.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uchar *pixel = line + x * 4;
            if (transparent >= 0 && pixel[3] < 128) {
                out[x] = static_cast<unsigned char>(transparent);
                continue;
            }
            int value[3];
            for (int c = 0; c < 3; ++c)
                value[c] = std::clamp(pixel[c] + (current[size_t(x + 1) * 3 + c] + 8) / 16, 0, 255);
            const int index = nearest(value[0], value[1], value[2]);
            out[x] = static_cast<unsigned char>(index);
            const liq_color &chosen = palette.entries[index];
            const int error[3] = {value[0] - chosen.r, value[1] - chosen.g, value[2] - chosen.b};
            for (int c = 0; c < 3; ++c) {
                current[size_t(x + 2) * 3 + c] += error[c] * 7;
                next[size_t(x) * 3 + c] += error[c] * 3;
                next[size_t(x + 1) * 3 + c] += error[c] * 5;
                next[size_t(x + 2) * 3 + c] += error[c];
            }
        }
        std::swap(current, next);
    }
}

} // namespace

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

    // The palette comes from the whole picture when it is small, otherwise from
    // an evenly spread sample: a large picture has no colour a sample misses
    // that matters, and choosing from all of it costs seconds.
    QImage sample = rgba;
    int speed = 4;
    if (qint64(width) * height > SampleLimit) {
        const double scale = std::sqrt(double(SampleLimit) / (double(width) * height));
        sample = rgba.scaled(std::max(1, int(width * scale)), std::max(1, int(height * scale)),
                             Qt::IgnoreAspectRatio, Qt::FastTransformation);
        speed = 7;
    }
    std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), 256) != LIQ_OK || liq_set_speed(attr.get(), speed) != LIQ_OK)
        return false;
    std::unique_ptr<liq_image, LiqImageFree> liqImage(
        liq_image_create_rgba(attr.get(), sample.constBits(), sample.width(), sample.height(), 0));
    if (!liqImage)
        return false;
    liq_result *rawResult = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult)
        return false;
    std::unique_ptr<liq_result, LiqResultFree> result(rawResult);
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
    // A GIF has one transparent entry at most.
    int transparent = -1;
    for (int i = 0; i < tableSize; ++i) {
        GifColorType &c = map->Colors[i];
        if (i < int(palette->count)) {
            const liq_color &p = palette->entries[i];
            c.Red = p.r;
            c.Green = p.g;
            c.Blue = p.b;
            if (p.a < 128 && transparent < 0)
                transparent = i;
        } else {
            c.Red = c.Green = c.Blue = 0;
        }
    }
    std::vector<unsigned char> indices(size_t(width) * size_t(height));
    ditherOnto(rgba, *palette, transparent, indices);

    GifFile gif(out);
    if (!gif.get())
        return false;
    EGifSetGifVersion(gif.get(), transparent >= 0);
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) != GIF_OK)
        return false;
    if (transparent >= 0) {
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
