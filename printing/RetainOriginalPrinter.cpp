#include "RetainOriginalPrinter.h"

#include "Printer.h"
#include "PrinterProfile.h"
#include "cSetDfltPrinter.h"

namespace RetainOriginalPrinter {

namespace {

QString &startupPrinterName()
{
    static QString name;
    return name;
}

} // namespace

std::optional<int> FindDefaultPrinter(PrinterProfile &profile, const Printers &printers)
{
    const QString entry = profile.GetProfileString(QStringLiteral("windows"), QStringLiteral("device"),
                                                   QStringLiteral(",,,"), 254);
    const QString name = entry.section(QChar(0), 0, 0).split(QLatin1Char(',')).value(0);
    const int count = printers.count();
    for (int i = 0; i < count; ++i)
        if (printers.deviceName(i) == name)
            return i;
    return std::nullopt;
}

QString StartupPrinterName()
{
    return startupPrinterName();
}

void setStartupPrinterName(const QString &name)
{
    startupPrinterName() = name;
}

void CaptureStartupPrinter(PrinterProfile &profile, const Printers &printers)
{
    if (const auto index = FindDefaultPrinter(profile, printers))
        startupPrinterName() = printers.deviceName(*index);
}

void RestoreStartupPrinter(PrinterProfile &profile, OsVersion &version, Spooler &spooler)
{
    cSetDfltPrinter shutdown(profile, version, spooler);
    shutdown.SetPrinterAsDefault(StartupPrinterName());
}

} // namespace RetainOriginalPrinter
