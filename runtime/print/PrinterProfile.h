#pragma once

#include <QString>

// The two entries of the user's profile that concern printers:
//   "windows" / "Device"      the default printer as "name,driver,port"
//   "PrinterPorts" / <name>   "driver,port,timeout,timeout" for each printer
// Section and key names are not case-sensitive. A read returns at most
// bufferSize - 1 characters, as a fixed buffer of that size would.
class PrinterProfile
{
public:
    virtual ~PrinterProfile() = default;
    virtual QString GetProfileString(const QString &section, const QString &key, const QString &defaultValue,
                                     int bufferSize) = 0;
    virtual bool WriteProfileString(const QString &section, const QString &key, const QString &value) = 0;
    // Tells the rest of the desktop that a section changed.
    virtual void BroadcastSettingChange(const QString &section) = 0;
};
