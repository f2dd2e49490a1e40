#include "cGdiPlus.h"

#include "GdiPlus.h"
#include "PictureBox.h"

#include <exception>
#include <memory>

cGdiPlus::cGdiPlus(QObject *parent)
    : cGdiPlus(Gdiplus::defaultLibrary(), parent)
{
}

cGdiPlus::cGdiPlus(Gdiplus::Library &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
{
    const Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, nothing suppressed
    uint32_t token = 0;
    const Gdiplus::GpStatus status = m_library.GdiplusStartup(&token, input);
    if (status != Gdiplus::Ok) {
        raiseError(status);
        return;
    }
    m_token = token;
    LoadEncoders();
}

cGdiPlus::~cGdiPlus()
{
    if (m_token != 0)
        m_library.GdiplusShutdown(m_token);
}

void cGdiPlus::raiseError(int32_t status)
{
    emit Error(status, GdiErrorString(status));
}

void cGdiPlus::LoadEncoders()
{
    uint32_t count = 0;
    uint32_t size = 0;
    Gdiplus::GpStatus status = m_library.GdipGetImageEncodersSize(&count, &size);
    if (status != Gdiplus::Ok) {
        raiseError(status);
        return;
    }
    std::vector<Gdiplus::ImageCodecInfo> codecs(count);
    status = m_library.GdipGetImageEncoders(count, size, codecs.data());
    if (status != Gdiplus::Ok) {
        raiseError(status);
        return;
    }

    m_clsids.assign(count, QUuid());
    m_extensions.emplace();
    // From the last encoder to the first; when two list the same pattern the
    // one listed first wins, as the library itself would choose it.
    for (int i = int(count) - 1; i >= 0; --i) {
        m_clsids[size_t(i)] = codecs[size_t(i)].Clsid;
        const QString list = codecs[size_t(i)].FilenameExtension;
        qsizetype start = 0;
        for (qsizetype semicolon = list.indexOf(QLatin1Char(';')); semicolon >= 0;
             semicolon = list.indexOf(QLatin1Char(';'), start)) {
            (*m_extensions)[list.mid(start, semicolon - start)] = i;
            start = semicolon + 1;
        }
        const QString last = list.mid(start).trimmed();
        if (!last.isEmpty())
            (*m_extensions)[last] = i;
    }
}

QString cGdiPlus::FileExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString after = name.mid(dot + 1);
    // Either separator ends a folder name: "/" here, "\" in names typed the old way.
    if (after.contains(QLatin1Char('/')) || after.contains(QLatin1Char('\\')))
        return {};
    return after;
}

int cGdiPlus::EncoderIndex(const QString &pattern) const
{
    if (!m_extensions)
        return -1;
    const auto found = m_extensions->find(pattern);
    return found == m_extensions->end() ? -1 : found->second;
}

bool cGdiPlus::PictureBoxToFile(const PictureBox &pic, const QString &sFilename, int32_t lQuality)
{
    try {
        const QString extension = FileExtension(sFilename);
        const int index = EncoderIndex(QStringLiteral("*.") + extension);
        if (index < 0)
            return false;

        std::unique_ptr<Gdiplus::GpBitmap> bitmap;
        Gdiplus::GpStatus status = m_library.GdipCreateBitmapFromHBITMAP(pic.picture(), 0, &bitmap);
        if (status != Gdiplus::Ok) {
            raiseError(status);
            return false;
        }

        // Every extension of the JPEG encoder begins with J.
        Gdiplus::EncoderParameters parameters;
        const int32_t quality = lQuality;
        const bool jpeg = extension.startsWith(QLatin1Char('J'), Qt::CaseInsensitive);
        if (jpeg) {
            parameters.Count = 1;
            IIDFromString(QString::fromLatin1(Gdiplus::EncoderQuality), &parameters.Parameter[0].Guid);
            parameters.Parameter[0].NumberOfValues = 1;
            parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
            parameters.Parameter[0].Value = &quality;
        }

        status = m_library.GdipSaveImageToFile(*bitmap, sFilename.toStdU16String(), m_clsids[size_t(index)],
                                               jpeg ? &parameters : nullptr);
        if (status == Gdiplus::Ok)
            return true;
        raiseError(status);
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

QString cGdiPlus::GdiErrorString(int32_t lError) const
{
    switch (lError) {
    case 1: return QStringLiteral("Generic Error");
    case 2: return QStringLiteral("Invalid Parameter");
    case 3: return QStringLiteral("Out Of Memory");
    case 4: return QStringLiteral("Object Busy");
    case 5: return QStringLiteral("Insufficient Buffer");
    case 6: return QStringLiteral("Not Implemented");
    case 7: return QStringLiteral("Win32 Error");
    case 8: return QStringLiteral("Wrong State");
    case 9: return QStringLiteral("Aborted");
    case 10: return QStringLiteral("File Not Found");
    case 11: return QStringLiteral("Value Overflow");
    case 12: return QStringLiteral("Access Denied");
    case 13: return QStringLiteral("Unknown Image Format");
    case 14: return QStringLiteral("FontFamily Not Found");
    case 15: return QStringLiteral("FontStyle Not Found");
    case 16: return QStringLiteral("Not TrueType Font");
    case 17: return QStringLiteral("Unsupported Gdiplus Version");
    case 18: return QStringLiteral("Gdiplus Not Initialized");
    case 19: return QStringLiteral("Property Not Found");
    case 20: return QStringLiteral("Property Not Supported");
    default: return QStringLiteral("Unknown GDI+ Error");
    }
}
