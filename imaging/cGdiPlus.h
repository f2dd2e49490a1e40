#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class PictureBox;
namespace Gdiplus { class Library; }

// Writes the picture of a picture box to an image file whose format follows
// the file name's extension. The graphics library is started for the
// object's whole life; the encoders are those found at creation.
class cGdiPlus : public QObject
{
    Q_OBJECT
public:
    explicit cGdiPlus(QObject *parent = nullptr);
    explicit cGdiPlus(Gdiplus::Library &library, QObject *parent = nullptr);
    ~cGdiPlus() override;

    bool PictureBoxToFile(const PictureBox &pic, const QString &sFilename, int32_t lQuality);
    QString GdiErrorString(int32_t lError) const;

    // The text after the name's last dot, empty when a folder separator follows it.
    static QString FileExtension(const QString &name);
    // The encoder listed under a pattern such as "*.JPG", or -1.
    int EncoderIndex(const QString &pattern) const;

    bool started() const { return m_token != 0; }
    int encoderCount() const { return int(m_clsids.size()); }

signals:
    void Error(int32_t lGdiError, const QString &sErrorDesc);

private:
    void LoadEncoders();
    void raiseError(int32_t status);

    struct CaseInsensitiveLess
    {
        bool operator()(const QString &a, const QString &b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };

    Gdiplus::Library &m_library;
    uint32_t m_token = 0;
    std::vector<QUuid> m_clsids;
    std::optional<std::map<QString, int, CaseInsensitiveLess>> m_extensions;
};
