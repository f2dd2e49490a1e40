#pragma once

#include <QImage>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <string>

class Picture;

// The graphics library the image exporter calls, with its published status
// numbers and records. The real one encodes through ImageWriter; tests put a
// fake in its place to reach the library's own failures.
namespace Gdiplus {

using GpStatus = int32_t;

enum Status : GpStatus {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

struct GdiplusStartupInput
{
    uint32_t GdiplusVersion = 1;
    void *DebugEventCallback = nullptr;
    bool SuppressBackgroundThread = false;
    bool SuppressExternalCodecs = false;
};

struct ImageCodecInfo
{
    QUuid Clsid;
    QUuid FormatID;
    QString CodecName;
    QString FormatDescription;
    QString FilenameExtension; // patterns separated by ";", such as "*.JPG;*.JPEG"
    QString MimeType;
};

enum EncoderParameterValueType : uint32_t { EncoderParameterValueTypeLong = 4 };

struct EncoderParameter
{
    QUuid Guid;
    uint32_t NumberOfValues = 0;
    uint32_t Type = 0;
    const void *Value = nullptr;
};

struct EncoderParameters
{
    uint32_t Count = 0;
    EncoderParameter Parameter[1];
};

// A bitmap made from a picture for one save.
struct GpBitmap
{
    QImage pixels;
};

class Library
{
public:
    virtual ~Library() = default;
    virtual GpStatus GdiplusStartup(uint32_t *token, const GdiplusStartupInput &input) = 0;
    virtual void GdiplusShutdown(uint32_t token) = 0;
    virtual GpStatus GdipGetImageEncodersSize(uint32_t *numEncoders, uint32_t *size) = 0;
    virtual GpStatus GdipGetImageEncoders(uint32_t numEncoders, uint32_t size, ImageCodecInfo *encoders) = 0;
    virtual GpStatus GdipCreateBitmapFromHBITMAP(const Picture &hbm, uintptr_t hpal,
                                                 std::unique_ptr<GpBitmap> *bitmap) = 0;
    virtual GpStatus GdipSaveImageToFile(const GpBitmap &image, const std::u16string &filename,
                                         const QUuid &clsidEncoder, const EncoderParameters *encoderParams) = 0;
};

// The library of this machine: one encoder per format that can be written here.
Library &defaultLibrary();

// The quality parameter's identifier, as text.
inline constexpr const char *EncoderQuality = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";

} // namespace Gdiplus

// Parses "{xxxxxxxx-...}" into an identifier: 0 on success, E_INVALIDARG otherwise.
long IIDFromString(const QString &text, QUuid *iid);
