#pragma once

#include <QString>
#include <QtGlobal>

// Names for vendor and device ids from an id database in the hwdata format
// (pci.ids, usb.ids): vendor lines "vvvv  Name", device lines "\tdddd  Name".
class HardwareIds
{
public:
    explicit HardwareIds(QString databasePath);

    struct Names
    {
        QString vendor; // empty when the database does not know the id
        QString device;
    };
    Names lookup(quint16 vendorId, quint16 deviceId) const;

private:
    QString m_path;
};
