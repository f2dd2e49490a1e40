#pragma once

#include <QString>

#include <optional>

class OsVersion;
class PrinterProfile;
class Printers;
class Spooler;

// The printer that was the default when the program started, put back when it ends.
namespace RetainOriginalPrinter {

// The index in the installed printers of the one the profile names as the
// default (exact, case-sensitive name), or none.
std::optional<int> FindDefaultPrinter(PrinterProfile &profile, const Printers &printers);

// Empty until captured, and when the default could not be identified.
QString StartupPrinterName();
void setStartupPrinterName(const QString &name);

// The start-up step: StartupPrinterName becomes the default printer's name
// (or stays empty).
void CaptureStartupPrinter(PrinterProfile &profile, const Printers &printers);
// The shutdown step: a new switcher makes the start-up printer the default again.
void RestoreStartupPrinter(PrinterProfile &profile, OsVersion &version, Spooler &spooler);

} // namespace RetainOriginalPrinter
