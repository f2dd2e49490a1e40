#include "GdiPlus.h"

#include "ImageWriter.h"
#include "Picture.h"

#include <QFileInfo>

#include <mutex>
#include <new>
#include <vector>

namespace {

using namespace Gdiplus;

struct Encoder
{
    ImageWriter::Format format;
    const char *clsid;
    const char *formatId;
    const char *name;
    const char *description;
    const char *extensions;
    const char *mime;
};

// In the order the library has always listed them, with their well-known identifiers.
const Encoder Encoders[] = {
    {ImageWriter::Format::Bmp, "{557CF400-1A04-11D3-9A73-0000F81EF32E}", "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}",
     "Built-in BMP Codec", "BMP", "*.BMP;*.DIB;*.RLE", "image/bmp"},
    {ImageWriter::Format::Jpeg, "{557CF401-1A04-11D3-9A73-0000F81EF32E}", "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}",
     "Built-in JPEG Codec", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg"},
    {ImageWriter::Format::Gif, "{557CF402-1A04-11D3-9A73-0000F81EF32E}", "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}",
     "Built-in GIF Codec", "GIF", "*.GIF", "image/gif"},
    {ImageWriter::Format::Tiff, "{557CF405-1A04-11D3-9A73-0000F81EF32E}", "{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}",
     "Built-in TIFF Codec", "TIFF", "*.TIF;*.TIFF", "image/tiff"},
    {ImageWriter::Format::Png, "{557CF406-1A04-11D3-9A73-0000F81EF32E}", "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}",
     "Built-in PNG Codec", "PNG", "*.PNG", "image/png"},
};

GpStatus statusFor(ImageWriter::Result result)
{
    switch (result) {
    case ImageWriter::Result::Written: return Ok;
    case ImageWriter::Result::NoEncoder: return UnknownImageFormat;
    case ImageWriter::Result::EmptyPicture: return InvalidParameter;
    case ImageWriter::Result::FolderMissing: return FileNotFound;
    case ImageWriter::Result::PermissionDenied: return AccessDenied;
    // The library has no status of its own for this; a failed system write is a Win32 error.
    case ImageWriter::Result::DiskFull: return Win32Error;
    case ImageWriter::Result::Failed: return GenericError;
    }
    return GenericError;
}

class QtLibrary : public Library
{
public:
    GpStatus GdiplusStartup(uint32_t *token, const GdiplusStartupInput &input) override
    {
        if (!token)
            return InvalidParameter;
        if (input.GdiplusVersion != 1)
            return UnsupportedGdiplusVersion;
        std::lock_guard lock(m_mutex);
        ++m_users;
        *token = ++m_lastToken;
        return Ok;
    }

    void GdiplusShutdown(uint32_t token) override
    {
        std::lock_guard lock(m_mutex);
        if (token != 0 && m_users > 0)
            --m_users;
    }

    GpStatus GdipGetImageEncodersSize(uint32_t *numEncoders, uint32_t *size) override
    {
        if (!numEncoders || !size)
            return InvalidParameter;
        if (!started())
            return GdiplusNotInitialized;
        const std::vector<ImageCodecInfo> list = present();
        uint32_t bytes = uint32_t(list.size() * sizeof(ImageCodecInfo));
        for (const ImageCodecInfo &info : list)
            bytes += uint32_t((info.CodecName.size() + info.FormatDescription.size() + info.FilenameExtension.size()
                               + info.MimeType.size() + 4) * 2);
        *numEncoders = uint32_t(list.size());
        *size = bytes;
        return Ok;
    }

    GpStatus GdipGetImageEncoders(uint32_t numEncoders, uint32_t size, ImageCodecInfo *encoders) override
    {
        if (!encoders)
            return InvalidParameter;
        if (!started())
            return GdiplusNotInitialized;
        uint32_t wantedCount = 0, wantedSize = 0;
        GdipGetImageEncodersSize(&wantedCount, &wantedSize);
        if (numEncoders != wantedCount)
            return GenericError;
        if (size < wantedSize)
            return InsufficientBuffer;
        const std::vector<ImageCodecInfo> list = present();
        for (size_t i = 0; i < list.size(); ++i)
            encoders[i] = list[i];
        return Ok;
    }

    GpStatus GdipCreateBitmapFromHBITMAP(const Picture &hbm, uintptr_t, std::unique_ptr<GpBitmap> *bitmap) override
    {
        if (!bitmap)
            return InvalidParameter;
        if (!started())
            return GdiplusNotInitialized;
        if (hbm.isNull())
            return InvalidParameter;
        try {
            auto made = std::make_unique<GpBitmap>();
            made->pixels = hbm.fullImage();
            if (made->pixels.isNull())
                return OutOfMemory;
            *bitmap = std::move(made);
        } catch (const std::bad_alloc &) {
            return OutOfMemory;
        }
        return Ok;
    }

    GpStatus GdipSaveImageToFile(const GpBitmap &image, const std::u16string &filename, const QUuid &clsidEncoder,
                                 const EncoderParameters *encoderParams) override
    {
        if (!started())
            return GdiplusNotInitialized;
        if (filename.empty())
            return InvalidParameter;
        const Encoder *encoder = nullptr;
        for (const Encoder &e : Encoders)
            if (QUuid::fromString(QLatin1String(e.clsid)) == clsidEncoder)
                encoder = &e;
        if (!encoder || !ImageWriter::available(encoder->format))
            return UnknownImageFormat;

        int quality = -1;
        if (encoderParams) {
            const QUuid qualityId = QUuid::fromString(QLatin1String(EncoderQuality));
            for (uint32_t i = 0; i < encoderParams->Count && i < 1; ++i) {
                const EncoderParameter &p = encoderParams->Parameter[i];
                if (p.Guid != qualityId)
                    continue;
                if (encoder->format != ImageWriter::Format::Jpeg || p.NumberOfValues != 1
                    || p.Type != EncoderParameterValueTypeLong || !p.Value)
                    return InvalidParameter;
                const int32_t value = *static_cast<const int32_t *>(p.Value);
                if (value < 0 || value > 100)
                    return InvalidParameter;
                quality = value;
            }
        }
        const QString path = QString::fromStdU16String(filename);
        return statusFor(ImageWriter::write(image.pixels, path, encoder->format, quality));
    }

private:
    bool started()
    {
        std::lock_guard lock(m_mutex);
        return m_users > 0;
    }

    static std::vector<ImageCodecInfo> present()
    {
        std::vector<ImageCodecInfo> list;
        for (const Encoder &e : Encoders) {
            if (!ImageWriter::available(e.format))
                continue;
            ImageCodecInfo info;
            info.Clsid = QUuid::fromString(QLatin1String(e.clsid));
            info.FormatID = QUuid::fromString(QLatin1String(e.formatId));
            info.CodecName = QString::fromLatin1(e.name);
            info.FormatDescription = QString::fromLatin1(e.description);
            info.FilenameExtension = QString::fromLatin1(e.extensions);
            info.MimeType = QString::fromLatin1(e.mime);
            list.push_back(info);
        }
        return list;
    }

    std::mutex m_mutex;
    int m_users = 0;
    uint32_t m_lastToken = 0;
};

} // namespace

namespace Gdiplus {

Library &defaultLibrary()
{
    static QtLibrary library;
    return library;
}

} // namespace Gdiplus

long IIDFromString(const QString &text, QUuid *iid)
{
    constexpr long E_INVALIDARG = long(0x80070057);
    if (!iid)
        return E_INVALIDARG;
    const QUuid parsed = QUuid::fromString(text);
    if (parsed.isNull() || !text.startsWith(QLatin1Char('{')))
        return E_INVALIDARG;
    *iid = parsed;
    return 0;
}
