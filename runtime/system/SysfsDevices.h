#pragma once

#include <QString>

class DeviceTree;

// The device tree below "Enum" built from what the kernel shows in sysfs:
// display adapters (Class "DISPLAY") and pointing devices (Class "Mouse"),
// each with "DeviceDesc" and "Mfg", names taken from the hwdata id databases
// where the kernel gives only ids.
namespace SysfsDevices {

struct Sources
{
    QString sysRoot = QStringLiteral("/sys");
    QString pciIds = QStringLiteral("/usr/share/hwdata/pci.ids");
    QString usbIds = QStringLiteral("/usr/share/hwdata/usb.ids");
};

void addTo(DeviceTree &tree, const Sources &sources = {});

// The most buttons any pointing device has, 0 when there is none.
int mouseButtons(const QString &sysRoot = QStringLiteral("/sys"));

} // namespace SysfsDevices
