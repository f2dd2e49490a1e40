#pragma once

#include <QString>

#include <cstdint>

// Level-5 printer information: the printer's name and port, its attributes
// and two time-outs in milliseconds.
struct PRINTER_INFO_5
{
    QString pPrinterName;
    QString pPortName;
    std::uint32_t Attributes = 0;
    std::uint32_t DeviceNotSelectedTimeout = 0;
    std::uint32_t TransmissionRetryTimeout = 0;
};

// The print spooler's printer records. GetPrinter level 5 fills the caller's
// buffer with five 32-bit words (name, port, attributes, two time-outs) in
// the machine's byte order; the name and port words hold the byte offset,
// from the start of the buffer, of a zero-terminated text stored behind
// the words. Asked with no buffer, it only reports the bytes needed.
class Spooler
{
public:
    using Handle = std::uintptr_t;
    static constexpr std::uint32_t PRINTER_ALL_ACCESS = 0xF000C;
    static constexpr std::uint32_t PRINTER_ATTRIBUTE_DEFAULT = 4;

    virtual ~Spooler() = default;
    virtual bool OpenPrinter(const QString &name, Handle *handle, std::uint32_t desiredAccess) = 0;
    virtual bool GetPrinter(Handle handle, int level, void *buffer, std::uint32_t bufferSize,
                            std::uint32_t *bytesNeeded) = 0;
    virtual bool SetPrinter(Handle handle, int level, const PRINTER_INFO_5 &info, int command) = 0;
    virtual bool ClosePrinter(Handle handle) = 0;

    // Lays a record out as GetPrinter delivers it; the bytes needed are the result's size.
    static QByteArray layOutInfo5(const PRINTER_INFO_5 &info);
};

inline QByteArray Spooler::layOutInfo5(const PRINTER_INFO_5 &info)
{
    const QByteArray name = info.pPrinterName.toUtf8() + '\0';
    const QByteArray port = info.pPortName.toUtf8() + '\0';
    const std::uint32_t words[5] = {
        5 * 4, static_cast<std::uint32_t>(5 * 4 + name.size()),
        info.Attributes, info.DeviceNotSelectedTimeout, info.TransmissionRetryTimeout};
    QByteArray record(reinterpret_cast<const char *>(words), sizeof words);
    return record + name + port;
}
