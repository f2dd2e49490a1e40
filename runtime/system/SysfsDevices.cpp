#include "SysfsDevices.h"

#include "DeviceTree.h"
#include "HardwareIds.h"
#include "SysfsText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace {

using Sysfs::readText;

uint readHex(const QString &path)
{
    return readText(path).toUInt(nullptr, 16);
}

// An input capability bitmap as sysfs prints it: words of the kernel's long,
// most significant first.
struct Bitmap
{
    std::vector<quint64> words; // least significant first
    bool has(int bit) const
    {
        const size_t word = size_t(bit) / 64;
        return word < words.size() && (words[word] >> (bit % 64)) & 1u;
    }
};

Bitmap readBitmap(const QString &path)
{
    Bitmap map;
    const QStringList parts = readText(path).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    constexpr int bitsPerWord = sizeof(long) * 8;
    std::vector<bool> bits;
    for (int i = int(parts.size()) - 1; i >= 0; --i) {
        const quint64 w = parts[i].toULongLong(nullptr, 16);
        for (int b = 0; b < bitsPerWord; ++b)
            bits.push_back((w >> b) & 1u);
    }
    map.words.assign((bits.size() + 63) / 64, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            map.words[i / 64] |= quint64(1) << (i % 64);
    return map;
}

constexpr int BTN_LEFT = 0x110;
constexpr int BTN_TASK = 0x117;
constexpr int BTN_TOOL_FINGER = 0x145;
constexpr int REL_X = 0, REL_Y = 1;
constexpr int ABS_X = 0, ABS_Y = 1;

struct Pointer
{
    QString node;  // "input3"
    QString name;
    uint bus = 0;
    uint vendor = 0;
    uint product = 0;
    int buttons = 0;
};

// Mice, trackballs and touchpads: a left button and relative motion, or a
// touchpad's finger tool on absolute axes.
std::vector<Pointer> pointers(const QString &sysRoot)
{
    std::vector<Pointer> found;
    QDir input(sysRoot + QStringLiteral("/class/input"));
    const QStringList nodes = input.entryList({QStringLiteral("input*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    static const QRegularExpression inputNode(QStringLiteral("^input[0-9]+$"));
    for (const QString &node : nodes) {
        if (!inputNode.match(node).hasMatch())
            continue;
        const QString dir = input.filePath(node);
        const Bitmap keys = readBitmap(dir + QStringLiteral("/capabilities/key"));
        const Bitmap rel = readBitmap(dir + QStringLiteral("/capabilities/rel"));
        const Bitmap abs = readBitmap(dir + QStringLiteral("/capabilities/abs"));
        const bool relative = rel.has(REL_X) && rel.has(REL_Y);
        const bool touchpad = abs.has(ABS_X) && abs.has(ABS_Y) && keys.has(BTN_TOOL_FINGER);
        if (!keys.has(BTN_LEFT) || !(relative || touchpad))
            continue;
        Pointer p;
        p.node = node;
        p.name = readText(dir + QStringLiteral("/name"));
        p.bus = readHex(dir + QStringLiteral("/id/bustype"));
        p.vendor = readHex(dir + QStringLiteral("/id/vendor"));
        p.product = readHex(dir + QStringLiteral("/id/product"));
        for (int b = BTN_LEFT; b <= BTN_TASK; ++b)
            p.buttons += keys.has(b) ? 1 : 0;
        found.push_back(p);
    }
    return found;
}

QString busName(uint bus)
{
    switch (bus) {
    case 0x03: return QStringLiteral("USB");
    case 0x05: return QStringLiteral("BLUETOOTH");
    case 0x06: return QStringLiteral("VIRTUAL");
    case 0x11: return QStringLiteral("SERIO");
    case 0x18: return QStringLiteral("I2C");
    case 0x19: return QStringLiteral("HOST");
    default: return QStringLiteral("INPUT");
    }
}

// One part of a key path: a backslash inside a name would split it.
QString keyPart(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('_'));
}

QString hex4(uint v)
{
    return QStringLiteral("%1").arg(v & 0xffff, 4, 16, QLatin1Char('0')).toUpper();
}

void addPciDisplays(DeviceTree &tree, const SysfsDevices::Sources &sources)
{
    const HardwareIds ids(sources.pciIds);
    QDir pci(sources.sysRoot + QStringLiteral("/bus/pci/devices"));
    for (const QString &slot : pci.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = pci.filePath(slot);
        const uint cls = readHex(dir + QStringLiteral("/class"));
        if ((cls >> 16) != 0x03) // display controllers
            continue;
        const uint vendor = readHex(dir + QStringLiteral("/vendor"));
        const uint device = readHex(dir + QStringLiteral("/device"));
        const uint subVendor = readHex(dir + QStringLiteral("/subsystem_vendor"));
        const uint subDevice = readHex(dir + QStringLiteral("/subsystem_device"));
        const uint revision = readHex(dir + QStringLiteral("/revision"));
        const QString key = QStringLiteral("Enum\\PCI\\VEN_%1&DEV_%2&SUBSYS_%3%4&REV_%5\\%6")
                                .arg(hex4(vendor), hex4(device), hex4(subDevice), hex4(subVendor),
                                     QStringLiteral("%1").arg(revision & 0xff, 2, 16, QLatin1Char('0')).toUpper(), keyPart(slot));
        const HardwareIds::Names names = ids.lookup(quint16(vendor), quint16(device));
        tree.setString(key, QStringLiteral("Class"), QStringLiteral("DISPLAY"));
        tree.setString(key, QStringLiteral("DeviceDesc"),
                       names.device.isEmpty() ? QStringLiteral("PCI display adapter %1:%2").arg(hex4(vendor), hex4(device))
                                              : names.device);
        tree.setString(key, QStringLiteral("Mfg"),
                       names.vendor.isEmpty() ? QStringLiteral("PCI vendor %1").arg(hex4(vendor)) : names.vendor);
        const QString driver = QFileInfo(dir + QStringLiteral("/driver")).symLinkTarget();
        if (!driver.isEmpty())
            tree.setString(key, QStringLiteral("Driver"), QFileInfo(driver).fileName());
    }
}

// Display adapters the kernel drives that sit on no PCI bus (system-on-chip
// graphics, firmware framebuffers).
void addOtherDisplays(DeviceTree &tree, const SysfsDevices::Sources &sources)
{
    QDir drm(sources.sysRoot + QStringLiteral("/class/drm"));
    static const QRegularExpression card(QStringLiteral("^card[0-9]+$"));
    for (const QString &entry : drm.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!card.match(entry).hasMatch())
            continue;
        const QString device = drm.filePath(entry) + QStringLiteral("/device");
        const QString subsystem = QFileInfo(QFileInfo(device + QStringLiteral("/subsystem")).symLinkTarget()).fileName();
        if (subsystem.isEmpty() || subsystem == QLatin1String("pci"))
            continue;
        const QString deviceName = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
        const QString driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
        const QString compatible = readText(device + QStringLiteral("/of_node/compatible")).section(QChar(0), 0, 0);
        const QString key = QStringLiteral("Enum\\%1\\%2").arg(keyPart(subsystem.toUpper()), keyPart(deviceName.isEmpty() ? entry : deviceName));
        tree.setString(key, QStringLiteral("Class"), QStringLiteral("DISPLAY"));
        tree.setString(key, QStringLiteral("DeviceDesc"),
                       !compatible.isEmpty() ? compatible.section(QLatin1Char(','), -1)
                                             : (driver.isEmpty() ? QStringLiteral("Display adapter") : driver));
        tree.setString(key, QStringLiteral("Mfg"),
                       compatible.contains(QLatin1Char(',')) ? compatible.section(QLatin1Char(','), 0, 0)
                                                             : QStringLiteral("Generic"));
    }
}

void addPointers(DeviceTree &tree, const SysfsDevices::Sources &sources)
{
    const HardwareIds ids(sources.usbIds);
    for (const Pointer &p : pointers(sources.sysRoot)) {
        const QString key = QStringLiteral("Enum\\%1\\VID_%2&PID_%3\\%4")
                                .arg(busName(p.bus), hex4(p.vendor), hex4(p.product), keyPart(p.node));
        HardwareIds::Names names;
        if (p.bus == 0x03)
            names = ids.lookup(quint16(p.vendor), quint16(p.product));
        QString description = p.name;
        if (description.isEmpty())
            description = names.device.isEmpty() ? QStringLiteral("Pointing device") : names.device;
        // The kernel names the maker only for devices that report a known vendor id.
        const QString maker = names.vendor.isEmpty() ? QStringLiteral("Generic") : names.vendor;
        tree.setString(key, QStringLiteral("Class"), QStringLiteral("Mouse"));
        tree.setString(key, QStringLiteral("DeviceDesc"), description);
        tree.setString(key, QStringLiteral("Mfg"), maker);
        tree.setValue(key, QStringLiteral("Buttons"), Reg::REG_BINARY, QByteArray(1, char(p.buttons)));
    }
}

} // namespace

namespace SysfsDevices {

void addTo(DeviceTree &tree, const Sources &sources)
{
    tree.addKey(QStringLiteral("Enum"));
    addPciDisplays(tree, sources);
    addOtherDisplays(tree, sources);
    addPointers(tree, sources);
}

int mouseButtons(const QString &sysRoot)
{
    int most = 0;
    for (const Pointer &p : pointers(sysRoot))
        most = std::max(most, p.buttons);
    return most;
}

} // namespace SysfsDevices
