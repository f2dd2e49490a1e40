#pragma once

#include "PrinterProfile.h"

// The printer entries of the profile, read from and written to CUPS:
// "windows"/"Device" is the user's default destination as
// "name,make-and-model,device-uri"; writing it makes the named destination
// the user's default (~/.cups/lpoptions). "PrinterPorts"/<name> gives a
// destination's make-and-model and device URI followed by the two classic
// time-outs. Commas inside those texts are replaced so that the fields split
// where the callers expect.
class CupsProfile : public PrinterProfile
{
public:
    QString GetProfileString(const QString &section, const QString &key, const QString &defaultValue,
                             int bufferSize) override;
    bool WriteProfileString(const QString &section, const QString &key, const QString &value) override;
    // CUPS clients read the user's default afresh at each job; there is
    // nobody to notify.
    void BroadcastSettingChange(const QString &section) override;
};
