#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class OsVersion;
class PrinterProfile;
class Spooler;

// Makes a named installed printer the user's default printer, by the method
// that suits the operating-system version: rewriting the profile's default
// entry, or marking the printer itself as the default. It remembers which
// printer it believes to be the default, so asking for that one again costs
// nothing.
class cSetDfltPrinter
{
public:
    cSetDfltPrinter(PrinterProfile &profile, OsVersion &version, Spooler &spooler);

    bool SetPrinterAsDefault(const QString &name);

    QString CurrentDevice() const { return m_currentDevice; }

    static constexpr int DeviceBufferSize = 8192;
    static constexpr int PortsBufferSize = 1024;
    static constexpr int TextBufferSize = 512;

private:
    static QString StringAtAddress(const std::vector<std::uint32_t> &words, std::uint32_t address);
    bool WriteDeviceEntry(const QString &name, const QString &driver, const QString &port);
    bool SwitchByPrinterAttributes(const QString &name);
    static void ParsePortsEntry(const QString &entry, QString &driver, QString &port);
    bool SwitchByProfileEntry(const QString &name);

    PrinterProfile &m_profile;
    OsVersion &m_version;
    Spooler &m_spooler;
    QString m_currentDevice;
};
