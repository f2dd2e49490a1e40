#include "cSetDfltPrinter.h"

#include "OsVersion.h"
#include "PrinterProfile.h"
#include "Spooler.h"

#include <cstring>

namespace {

enum class Method { None, ProfileEntry, PrinterAttributes };

Method methodFor(const OSVERSIONINFO &v)
{
    // The table below is for the Windows platform ids; on Linux the profile
    // entry is what sets the user's default printer, on every kernel (old
    // ones, 3.10 or 4.19, still run many containers).
    if (v.dwPlatformId == OsVersion::PlatformLinux)
        return Method::ProfileEntry;
    if (v.dwPlatformId == 2 && v.dwMajorVersion == 3 && v.dwMinorVersion == 51 && v.dwBuildNumber == 1057)
        return Method::ProfileEntry;
    if (v.dwPlatformId == 1 && v.dwMajorVersion == 4)
        return Method::PrinterAttributes;
    if (v.dwPlatformId == 2 && v.dwMajorVersion == 4 && v.dwMinorVersion == 0 && v.dwBuildNumber == 1381)
        return Method::ProfileEntry;
    if (v.dwMajorVersion > 4)
        return Method::ProfileEntry;
    return Method::None;
}

// Closes the printer on every way out of the method that opened it.
class OpenedPrinter
{
public:
    OpenedPrinter(Spooler &spooler, Spooler::Handle handle) : m_spooler(spooler), m_handle(handle) {}
    ~OpenedPrinter() { m_spooler.ClosePrinter(m_handle); }
    OpenedPrinter(const OpenedPrinter &) = delete;
    OpenedPrinter &operator=(const OpenedPrinter &) = delete;

private:
    Spooler &m_spooler;
    Spooler::Handle m_handle;
};

} // namespace

cSetDfltPrinter::cSetDfltPrinter(PrinterProfile &profile, OsVersion &version, Spooler &spooler)
    : m_profile(profile), m_version(version), m_spooler(spooler)
{
    const QString device = m_profile.GetProfileString(QStringLiteral("windows"), QStringLiteral("Device"), QString(),
                                                      DeviceBufferSize);
    // Without a comma the whole entry is taken as the name.
    if (!device.isEmpty())
        m_currentDevice = device.section(QLatin1Char(','), 0, 0);
}

bool cSetDfltPrinter::SetPrinterAsDefault(const QString &name)
{
    if (name == m_currentDevice)
        return true;
    OSVERSIONINFO version;
    version.dwOSVersionInfoSize = 148;
    if (!m_version.GetVersionEx(version))
        return false;
    switch (methodFor(version)) {
    case Method::ProfileEntry: return SwitchByProfileEntry(name);
    case Method::PrinterAttributes: return SwitchByPrinterAttributes(name);
    case Method::None: break;
    }
    return false;
}

QString cSetDfltPrinter::StringAtAddress(const std::vector<std::uint32_t> &words, std::uint32_t address)
{
    // The text is copied into a buffer of 512 characters, so a longer one is
    // cut at 511; the copy never reads beyond the record it was given.
    const auto *bytes = reinterpret_cast<const char *>(words.data());
    const std::size_t size = words.size() * sizeof(std::uint32_t);
    if (address >= size)
        return {};
    const std::size_t available = std::min<std::size_t>(size - address, TextBufferSize - 1);
    const void *end = std::memchr(bytes + address, '\0', available);
    const std::size_t length = end ? static_cast<const char *>(end) - (bytes + address) : available;
    return QString::fromUtf8(bytes + address, static_cast<qsizetype>(length));
}

bool cSetDfltPrinter::WriteDeviceEntry(const QString &name, const QString &driver, const QString &port)
{
    const QString value = name + QLatin1Char(',') + driver + QLatin1Char(',') + port;
    if (!m_profile.WriteProfileString(QStringLiteral("windows"), QStringLiteral("Device"), value))
        return false;
    m_profile.BroadcastSettingChange(QStringLiteral("windows"));
    m_currentDevice = name;
    return true;
}

bool cSetDfltPrinter::SwitchByPrinterAttributes(const QString &name)
{
    if (name.isEmpty())
        return false;
    Spooler::Handle handle = 0;
    if (!m_spooler.OpenPrinter(name, &handle, Spooler::PRINTER_ALL_ACCESS))
        return false;
    const OpenedPrinter opened(m_spooler, handle);

    std::uint32_t needed = 0;
    m_spooler.GetPrinter(handle, 5, nullptr, 0, &needed);
    std::vector<std::uint32_t> words(needed / 4 + 1, 0);
    if (!m_spooler.GetPrinter(handle, 5, words.data(), static_cast<std::uint32_t>(words.size() * 4), &needed))
        return false;
    while (words.size() < 5)
        words.push_back(0);

    PRINTER_INFO_5 info;
    info.pPrinterName = StringAtAddress(words, words[0]);
    info.pPortName = StringAtAddress(words, words[1]);
    info.Attributes = words[2] | Spooler::PRINTER_ATTRIBUTE_DEFAULT;
    info.DeviceNotSelectedTimeout = words[3];
    info.TransmissionRetryTimeout = words[4];
    if (!m_spooler.SetPrinter(handle, 5, info, 0))
        return false;
    m_currentDevice = name;
    return true;
}

void cSetDfltPrinter::ParsePortsEntry(const QString &entry, QString &driver, QString &port)
{
    driver.clear();
    port.clear();
    const qsizetype first = entry.indexOf(QLatin1Char(','));
    if (first < 0)
        return;
    driver = entry.left(first);
    const qsizetype second = entry.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return;
    port = entry.mid(first + 1, second - first - 1);
}

bool cSetDfltPrinter::SwitchByProfileEntry(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QString entry = m_profile.GetProfileString(QStringLiteral("PrinterPorts"), name, QString(), PortsBufferSize);
    QString driver;
    QString port;
    ParsePortsEntry(entry, driver, port);
    if (driver.isEmpty() || port.isEmpty())
        return false;
    return WriteDeviceEntry(name, driver, port);
}
