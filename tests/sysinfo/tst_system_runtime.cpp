// The Linux stand-ins behind the system information window: kernel release,
// memory, drive types and serials, and the device tree built from a sysfs
// laid out in a temporary folder.
#include "DeviceTree.h"
#include "DisplayServerPointers.h"
#include "HardwareIds.h"
#include "LinuxDisks.h"
#include "LinuxSystem.h"
#include "SysfsDevices.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QPointingDevice>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

const QByteArray pciIds = "# comment\n"
                          "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                          "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                          "10de  NVIDIA Corporation\n"
                          "\t1c82  GP107 [GeForce GTX 1050 Ti]\n"
                          "\t\t1043 8613  PH-GTX1050TI-4G\n"
                          "\t1c83  GP107 [GeForce GTX 1050 3GB]\n"
                          "8086  Intel Corporation\n"
                          "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
                          "C 03  Display controller\n"
                          "\t00  VGA compatible controller\n";

const QByteArray usbIds = "046d  Logitech, Inc.\n"
                          "\tc077  M105 Optical Mouse\n"
                          "C 03  Human Interface Device\n"
                          "\t01  Boot Interface Subclass\n"
                          "HID 00  Undefined\n";

// A PCI function with its ids as sysfs shows them.
void pciDevice(const QString &sys, const QString &slot, const char *cls, const char *vendor, const char *device)
{
    const QString dir = sys + QStringLiteral("/bus/pci/devices/") + slot;
    write(dir + QStringLiteral("/class"), QByteArray(cls) + '\n');
    write(dir + QStringLiteral("/vendor"), QByteArray(vendor) + '\n');
    write(dir + QStringLiteral("/device"), QByteArray(device) + '\n');
    write(dir + QStringLiteral("/subsystem_vendor"), "0x1043\n");
    write(dir + QStringLiteral("/subsystem_device"), "0x8613\n");
    write(dir + QStringLiteral("/revision"), "0xa1\n");
}

void inputDevice(const QString &sys, const QString &node, const QByteArray &name, const char *bus, const char *vendor,
                 const char *product, const QByteArray &keys, const QByteArray &rel, const QByteArray &abs = "0")
{
    const QString dir = sys + QStringLiteral("/class/input/") + node;
    write(dir + QStringLiteral("/name"), name + '\n');
    write(dir + QStringLiteral("/id/bustype"), QByteArray(bus) + '\n');
    write(dir + QStringLiteral("/id/vendor"), QByteArray(vendor) + '\n');
    write(dir + QStringLiteral("/id/product"), QByteArray(product) + '\n');
    write(dir + QStringLiteral("/capabilities/key"), keys + '\n');
    write(dir + QStringLiteral("/capabilities/rel"), rel + '\n');
    write(dir + QStringLiteral("/capabilities/abs"), abs + '\n');
}

// Key bitmaps as a 64-bit kernel prints them: word 4 holds BTN_LEFT (0x110) at bit 16.
const QByteArray threeButtons = "70000 0 0 0 0";       // left, right, middle
const QByteArray fiveButtons = "1f0000 0 0 0 0";       // and side, extra
const QByteArray keyboardKeys = "0 0 0 0 fffffffffffffffe";
const QByteArray touchpadKeys = "e520 10000 0 0 0 0";  // BTN_TOOL_FINGER (0x145) and BTN_LEFT
const QByteArray relativeXY = "103";                   // REL_X, REL_Y, REL_WHEEL

SysfsDevices::Sources sourcesIn(const QTemporaryDir &dir)
{
    SysfsDevices::Sources s;
    s.sysRoot = dir.filePath(QStringLiteral("sys"));
    s.pciIds = dir.filePath(QStringLiteral("pci.ids"));
    s.usbIds = dir.filePath(QStringLiteral("usb.ids"));
    write(s.pciIds, pciIds);
    write(s.usbIds, usbIds);
    return s;
}

} // namespace

class SystemRuntime : public QObject
{
    Q_OBJECT
private slots:
    void kernel_release_gives_major_minor_build_data();
    void kernel_release_gives_major_minor_build();
    void the_distribution_is_named_as_os_release_names_it_data();
    void the_distribution_is_named_as_os_release_names_it();
    void memory_counts_in_64_bits_and_load_from_available();
    void drive_type_follows_filesystem_and_device_data();
    void drive_type_follows_filesystem_and_device();
    void partition_takes_its_disks_removable_flag();
    void serial_comes_from_the_filesystem_identity_data();
    void serial_comes_from_the_filesystem_identity();
    void superblock_gives_label_and_identity();
    void udev_link_gives_the_label_as_written_data();
    void udev_link_gives_the_label_as_written();
    void id_database_names_vendor_and_device();
    void device_tree_holds_display_adapters_off_the_pci_bus();
    void device_tree_holds_display_adapters_with_names_from_the_database();
    void device_tree_holds_pointing_devices_but_not_keyboards();
    void mouse_buttons_are_the_most_any_pointer_has();
    void no_pointing_device_gives_no_buttons();
    void display_server_mice_stand_in_where_the_kernel_shows_none();
    void this_machine_general_readings_are_sound();
};

void SystemRuntime::kernel_release_gives_major_minor_build_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<uint>("build");
    QTest::newRow("Debian") << QByteArray("6.1.0-13-amd64") << 6u << 1u << 0u;
    QTest::newRow("three numbers") << QByteArray("6.18.44-fc-v3296") << 6u << 18u << 44u;
    QTest::newRow("two numbers") << QByteArray("5.10") << 5u << 10u << 0u;
    QTest::newRow("rc") << QByteArray("6.9.0-rc3+") << 6u << 9u << 0u;
    QTest::newRow("garbage") << QByteArray("unknown") << 0u << 0u << 0u;
}

void SystemRuntime::kernel_release_gives_major_minor_build()
{
    QFETCH(QByteArray, release);
    const OsVersionInfo v = LinuxGeneralQueries::versionFromRelease(release);
    QVERIFY(v.platformId > 2);
    QTEST(uint(v.majorVersion), "major");
    QTEST(uint(v.minorVersion), "minor");
    QTEST(uint(v.buildNumber), "build");
}

void SystemRuntime::the_distribution_is_named_as_os_release_names_it_data()
{
    QTest::addColumn<QByteArray>("osRelease");
    QTest::addColumn<QString>("name");
    QTest::newRow("double quotes") << QByteArray("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n")
                                   << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("single quotes") << QByteArray("PRETTY_NAME='Fedora Linux 39 (Workstation Edition)'\n")
                                   << "Fedora Linux 39 (Workstation Edition)";
    QTest::newRow("unquoted") << QByteArray("PRETTY_NAME=Arch\n") << "Arch";
    QTest::newRow("escapes") << QByteArray("PRETTY_NAME=\"Say \\\"hi\\\" \\$5\"\n") << "Say \"hi\" $5";
    QTest::newRow("NAME without PRETTY_NAME") << QByteArray("NAME=Alpine\nVERSION_ID=3.19\n") << "Alpine";
    QTest::newRow("a key that ends in PRETTY_NAME is another") << QByteArray("X_PRETTY_NAME=\"no\"\nNAME=Yes\n") << "Yes";
    QTest::newRow("a blank PRETTY_NAME leaves NAME") << QByteArray("NAME=Debian\nPRETTY_NAME=\"  \"\n") << "Debian";
    QTest::newRow("empty") << QByteArray() << "";
}

void SystemRuntime::the_distribution_is_named_as_os_release_names_it()
{
    QFETCH(QByteArray, osRelease);
    QTEST(LinuxGeneralQueries::distributionFromOsRelease(osRelease), "name");
}

void SystemRuntime::memory_counts_in_64_bits_and_load_from_available()
{
    const MemoryStatus m = LinuxGeneralQueries::memoryFromMeminfo("MemTotal:       25165824 kB\n"
                                                                 "MemFree:         1000000 kB\n"
                                                                 "MemAvailable:   18874368 kB\n");
    QCOMPARE(m.totalPhysical, quint64(24) << 30);
    QCOMPARE(m.memoryLoad, 25u);
    // Older kernels without MemAvailable: free, buffers and cache count as available.
    const MemoryStatus old = LinuxGeneralQueries::memoryFromMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\n"
                                                                   "Buffers: 100 kB\nCached: 300 kB\n");
    QCOMPARE(old.memoryLoad, 50u);
    QCOMPARE(LinuxGeneralQueries::memoryFromMeminfo("").memoryLoad, 0u);
}

void SystemRuntime::drive_type_follows_filesystem_and_device_data()
{
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("block");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("optical");
    QTest::addColumn<int>("type");
    QTest::newRow("ext4 on a disk") << "ext4" << "/dev/sda2" << true << false << false << int(DriveFixed);
    QTest::newRow("vfat on a stick") << "vfat" << "/dev/sdb1" << true << true << false << int(DriveRemovable);
    QTest::newRow("iso9660") << "iso9660" << "/dev/sr0" << true << true << true << int(DriveCdRom);
    QTest::newRow("udf without sysfs") << "udf" << "/dev/sr0" << false << false << false << int(DriveCdRom);
    QTest::newRow("nfs") << "nfs4" << "server:/export" << false << false << false << int(DriveRemote);
    QTest::newRow("cifs") << "cifs" << "//server/share" << false << false << false << int(DriveRemote);
    QTest::newRow("sshfs") << "fuse.sshfs" << "me@host:" << false << false << false << int(DriveRemote);
    QTest::newRow("tmpfs") << "tmpfs" << "tmpfs" << false << false << false << int(DriveRamDisk);
    QTest::newRow("zram") << "ext4" << "/dev/zram0" << true << false << false << int(DriveRamDisk);
    QTest::newRow("overlay root") << "overlay" << "overlay" << false << false << false << int(DriveFixed);
    QTest::newRow("unknown fuse") << "fuse.foo" << "foo" << false << false << false << int(DriveUnknown);
}

void SystemRuntime::drive_type_follows_filesystem_and_device()
{
    QFETCH(QString, fs);
    QFETCH(QString, device);
    QFETCH(bool, block);
    QFETCH(bool, removable);
    QFETCH(bool, optical);
    DriveFacts facts{fs, device, block, removable, optical};
    QTEST(Drives::classify(facts), "type");
}

void SystemRuntime::partition_takes_its_disks_removable_flag()
{
    QTemporaryDir dir;
    const QString sys = dir.filePath(QStringLiteral("sys"));
    // sysfs keeps a partition inside its disk's folder; class/block links to both.
    write(sys + QStringLiteral("/devices/usb/block/sdb/removable"), "1\n");
    write(sys + QStringLiteral("/devices/usb/block/sdb/sdb1/partition"), "1\n");
    write(sys + QStringLiteral("/devices/pci/block/sda/removable"), "0\n");
    write(sys + QStringLiteral("/devices/pci/block/sda/sda2/partition"), "2\n");
    QDir().mkpath(sys + QStringLiteral("/class/block"));
    QVERIFY(QFile::link(sys + QStringLiteral("/devices/usb/block/sdb/sdb1"), sys + QStringLiteral("/class/block/sdb1")));
    QVERIFY(QFile::link(sys + QStringLiteral("/devices/pci/block/sda/sda2"), sys + QStringLiteral("/class/block/sda2")));
    const DriveFacts stick = LinuxDiskQueries::factsFor(QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"), sys);
    QVERIFY(stick.blockDevice);
    QVERIFY(stick.removable);
    QCOMPARE(Drives::classify(stick), int(DriveRemovable));
    const DriveFacts disk = LinuxDiskQueries::factsFor(QStringLiteral("ext4"), QStringLiteral("/dev/sda2"), sys);
    QVERIFY(disk.blockDevice);
    QVERIFY(!disk.removable);
    QCOMPARE(Drives::classify(disk), int(DriveFixed));
}

void SystemRuntime::serial_comes_from_the_filesystem_identity_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<quint32>("serial");
    QTest::newRow("FAT serial") << "1A2B-3C4D" << quint32(0x1A2B3C4D);
    QTest::newRow("NTFS low half") << "0123456789ABCDEF" << quint32(0x89ABCDEF);
    QTest::newRow("ext4 UUID") << "b1c2d3e4-0000-4000-8000-000000000001" << quint32(0xb1c2d3e4);
    QTest::newRow("none") << "" << quint32(0);
    QTest::newRow("not hex") << "not-an-id" << quint32(0);
}

void SystemRuntime::serial_comes_from_the_filesystem_identity()
{
    QFETCH(QString, uuid);
    QTEST(Drives::serialFromUuid(uuid), "serial");
}

void SystemRuntime::superblock_gives_label_and_identity()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("volume.img"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(2 * 1024 * 1024));
    file.close();
    QProcess mkfs;
    mkfs.start(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                          QStringLiteral("-L"), QStringLiteral("COVERS"), QStringLiteral("-U"),
                                          QStringLiteral("b1c2d3e4-0000-4000-8000-000000000001"), QStringLiteral("-F"), image});
    QVERIFY(mkfs.waitForFinished(30000));
    QCOMPARE(mkfs.exitCode(), 0);
    QString label, uuid;
    QVERIFY(Volumes::probeIdentity(image, label, uuid));
    QCOMPARE(label, QStringLiteral("COVERS"));
    QCOMPARE(uuid, QStringLiteral("b1c2d3e4-0000-4000-8000-000000000001"));
    QCOMPARE(Drives::serialFromUuid(uuid), quint32(0xb1c2d3e4));
    QVERIFY(!Volumes::probeIdentity(dir.filePath(QStringLiteral("missing.img")), label, uuid));
}

void SystemRuntime::udev_link_gives_the_label_as_written_data()
{
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << "COVERS_2" << "COVERS_2";
    QTest::newRow("blanks") << "My\\x20Passport" << "My Passport";
    QTest::newRow("slash and backslash") << "A\\x2fB\\x5cC" << "A/B\\C";
    QTest::newRow("upper-case digits") << "x\\x2Ay" << "x*y";
    QTest::newRow("UTF-8 kept") << QString::fromUtf8("Caf\xc3\xa9") << QString::fromUtf8("Caf\xc3\xa9");
    QTest::newRow("not an escape") << "a\\x2" << "a\\x2";
    QTest::newRow("not hex") << "a\\xzz" << "a\\xzz";
    // A hidden file in the folder's listing.
    QTest::newRow("leading dot") << ".backup" << ".backup";
}

void SystemRuntime::udev_link_gives_the_label_as_written()
{
    QFETCH(QString, linkName);
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("sdz1"));
    write(device, "");
    QDir().mkpath(dir.filePath(QStringLiteral("by-label")));
    QVERIFY(QFile::link(QStringLiteral("../sdz1"), dir.filePath(QStringLiteral("by-label/")) + linkName));
    QFile::link(QStringLiteral("../elsewhere"), dir.filePath(QStringLiteral("by-label/OTHER")));
    QTEST(Volumes::linkNameFor(dir.filePath(QStringLiteral("by-label")), device), "label");
    // A device no link leads to has no label.
    write(dir.filePath(QStringLiteral("sdy1")), "");
    QVERIFY(Volumes::linkNameFor(dir.filePath(QStringLiteral("by-label")), dir.filePath(QStringLiteral("sdy1"))).isEmpty());
}

void SystemRuntime::device_tree_holds_display_adapters_off_the_pci_bus()
{
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    // A system-on-chip display: the card links to a platform device with its driver and firmware node.
    const QString device = s.sysRoot + QStringLiteral("/devices/platform/gpu");
    write(device + QStringLiteral("/of_node/compatible"), QByteArray("brcm,bcm2711-vc5\0", 17));
    QDir().mkpath(s.sysRoot + QStringLiteral("/bus/platform/drivers/vc4-drm"));
    QDir().mkpath(s.sysRoot + QStringLiteral("/bus/platform"));
    QVERIFY(QFile::link(s.sysRoot + QStringLiteral("/bus/platform"), device + QStringLiteral("/subsystem")));
    QVERIFY(QFile::link(s.sysRoot + QStringLiteral("/bus/platform/drivers/vc4-drm"), device + QStringLiteral("/driver")));
    QDir().mkpath(s.sysRoot + QStringLiteral("/class/drm/card0"));
    QDir().mkpath(s.sysRoot + QStringLiteral("/class/drm/card0-HDMI-A-1"));
    QVERIFY(QFile::link(device, s.sysRoot + QStringLiteral("/class/drm/card0/device")));
    DeviceTree tree;
    SysfsDevices::addTo(tree, s);
    const auto displays = tree.keysOfClass(QStringLiteral("DISPLAY"));
    QCOMPARE(displays.size(), size_t(1));
    QCOMPARE(displays.front(), QStringLiteral("Enum\\PLATFORM\\gpu"));
    QCOMPARE(tree.stringValue(displays.front(), QStringLiteral("DeviceDesc")), QStringLiteral("bcm2711-vc5"));
    QCOMPARE(tree.stringValue(displays.front(), QStringLiteral("Mfg")), QStringLiteral("brcm"));
}

void SystemRuntime::id_database_names_vendor_and_device()
{
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    const HardwareIds ids(s.pciIds);
    HardwareIds::Names n = ids.lookup(0x10de, 0x1c83);
    QCOMPARE(n.vendor, QStringLiteral("NVIDIA Corporation"));
    QCOMPARE(n.device, QStringLiteral("GP107 [GeForce GTX 1050 3GB]"));
    // A subsystem line with the same id is not a device; a class section is not a vendor.
    n = ids.lookup(0x10de, 0x1043);
    QCOMPARE(n.device, QString());
    n = ids.lookup(0x0003, 0x0000);
    QCOMPARE(n.vendor, QString());
    QCOMPARE(HardwareIds(dir.filePath(QStringLiteral("missing.ids"))).lookup(0x10de, 0x1c82).vendor, QString());
    // An id of fewer than four hex digits is a broken line, not vendor 0086.
    QFile broken(dir.filePath(QStringLiteral("broken.ids")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("086  Short id\n\t 12  Short device\n0086  Real\n");
    broken.close();
    QCOMPARE(HardwareIds(broken.fileName()).lookup(0x0086, 0x0012).vendor, QStringLiteral("Real"));
}

void SystemRuntime::device_tree_holds_display_adapters_with_names_from_the_database()
{
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    pciDevice(s.sysRoot, QStringLiteral("0000:00:02.0"), "0x030000", "0x8086", "0x3e92");
    pciDevice(s.sysRoot, QStringLiteral("0000:01:00.0"), "0x030000", "0x10de", "0x1c82");
    pciDevice(s.sysRoot, QStringLiteral("0000:00:1f.3"), "0x040300", "0x8086", "0xa348"); // audio
    pciDevice(s.sysRoot, QStringLiteral("0000:02:00.0"), "0x038000", "0x1234", "0x5678"); // unknown ids
    DeviceTree tree;
    SysfsDevices::addTo(tree, s);
    const auto displays = tree.keysOfClass(QStringLiteral("DISPLAY"));
    QCOMPARE(displays.size(), size_t(3));
    QString nvidia;
    QString unknown;
    for (const QString &key : displays) {
        if (key.contains(QLatin1String("VEN_10DE")))
            nvidia = key;
        if (key.contains(QLatin1String("VEN_1234")))
            unknown = key;
    }
    QVERIFY(nvidia.startsWith(QLatin1String("Enum\\PCI\\VEN_10DE&DEV_1C82")));
    QCOMPARE(tree.stringValue(nvidia, QStringLiteral("DeviceDesc")), QStringLiteral("GP107 [GeForce GTX 1050 Ti]"));
    QCOMPARE(tree.stringValue(nvidia, QStringLiteral("Mfg")), QStringLiteral("NVIDIA Corporation"));
    QVERIFY(!tree.stringValue(unknown, QStringLiteral("DeviceDesc")).isEmpty());
    QVERIFY(tree.stringValue(unknown, QStringLiteral("Mfg")).contains(QLatin1String("1234")));
}

void SystemRuntime::device_tree_holds_pointing_devices_but_not_keyboards()
{
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    inputDevice(s.sysRoot, QStringLiteral("input3"), "AT Translated Set 2 keyboard", "0011", "0001", "0001", keyboardKeys, "0");
    inputDevice(s.sysRoot, QStringLiteral("input7"), "Logitech USB Optical Mouse", "0003", "046d", "c077", threeButtons, relativeXY);
    inputDevice(s.sysRoot, QStringLiteral("input9"), "SynPS/2 Synaptics TouchPad", "0011", "0002", "0007", touchpadKeys, "0", "11000003");
    DeviceTree tree;
    SysfsDevices::addTo(tree, s);
    const auto mice = tree.keysOfClass(QStringLiteral("Mouse"));
    QCOMPARE(mice.size(), size_t(2));
    const QString usb = mice[0].startsWith(QLatin1String("Enum\\USB")) ? mice[0] : mice[1];
    QCOMPARE(usb, QStringLiteral("Enum\\USB\\VID_046D&PID_C077\\input7"));
    QCOMPARE(tree.stringValue(usb, QStringLiteral("DeviceDesc")), QStringLiteral("Logitech USB Optical Mouse"));
    QCOMPARE(tree.stringValue(usb, QStringLiteral("Mfg")), QStringLiteral("Logitech, Inc."));
    QVERIFY(tree.keysOfClass(QStringLiteral("DISPLAY")).empty());
    QVERIFY(tree.hasKey(QStringLiteral("Enum")));
}

void SystemRuntime::mouse_buttons_are_the_most_any_pointer_has()
{
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    inputDevice(s.sysRoot, QStringLiteral("input7"), "Mouse", "0003", "046d", "c077", threeButtons, relativeXY);
    inputDevice(s.sysRoot, QStringLiteral("input8"), "Gaming Mouse", "0003", "1532", "0084", fiveButtons, relativeXY);
    inputDevice(s.sysRoot, QStringLiteral("input3"), "Keyboard", "0011", "0001", "0001", keyboardKeys, "0");
    QCOMPARE(SysfsDevices::mouseButtons(s.sysRoot), 5);
}

void SystemRuntime::no_pointing_device_gives_no_buttons()
{
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    inputDevice(s.sysRoot, QStringLiteral("input3"), "Keyboard", "0011", "0001", "0001", keyboardKeys, "0");
    QCOMPARE(SysfsDevices::mouseButtons(s.sysRoot), 0);
    QCOMPARE(SysfsDevices::mouseButtons(dir.filePath(QStringLiteral("nothing"))), 0);
}

void SystemRuntime::display_server_mice_stand_in_where_the_kernel_shows_none()
{
    // What an X session without input devices in sysfs (a virtual or remote one) reports.
    using Type = QInputDevice::DeviceType;
    const auto pointer = [](const char *name, qint64 id, Type type, int buttons) {
        return new QPointingDevice(QString::fromLatin1(name), id, type, QPointingDevice::PointerType::Generic,
                                   QInputDevice::Capability::Position, 1, buttons);
    };
    const std::vector<std::unique_ptr<QPointingDevice>> devices = [&] {
        std::vector<std::unique_ptr<QPointingDevice>> d;
        d.emplace_back(pointer("Virtual core pointer\x01", 2, Type::Mouse, 32));
        d.emplace_back(pointer("Virtual core XTEST pointer", 4, Type::Mouse, 10));
        d.emplace_back(pointer("core pointer", 1, Type::Mouse, 3)); // Qt's own where the platform gives none
        d.emplace_back(pointer("Xvfb mouse", 6, Type::Mouse, 3));
        d.emplace_back(pointer("Wacom Intuos Pen", 8, Type::Stylus, 2));
        d.emplace_back(pointer("ELAN touchpad", 9, Type::TouchPad, 2));
        return d;
    }();
    const QInputDevice keyboard(QStringLiteral("Xvfb keyboard"), 7, Type::Keyboard);
    QList<const QInputDevice *> all = {&keyboard};
    for (const auto &d : devices)
        all.append(d.get());

    const std::vector<DisplayServerPointers::Pointer> mice = DisplayServerPointers::from(all);
    QCOMPARE(mice.size(), size_t(2));
    QCOMPARE(mice[0].name, QStringLiteral("Xvfb mouse"));
    QCOMPARE(mice[1].name, QStringLiteral("ELAN touchpad"));
    QCOMPARE(DisplayServerPointers::mostButtons(mice), 3);
    QCOMPARE(DisplayServerPointers::mostButtons({}), 0);

    DeviceTree tree;
    tree.addKey(QStringLiteral("Enum"));
    DisplayServerPointers::addToIfNoMouse(tree, mice);
    const auto keys = tree.keysOfClass(QStringLiteral("Mouse"));
    QCOMPARE(keys.size(), size_t(2));
    QCOMPARE(tree.stringValue(keys[0], QStringLiteral("DeviceDesc")), QStringLiteral("Xvfb mouse"));
    QCOMPARE(tree.stringValue(keys[0], QStringLiteral("Mfg")), QStringLiteral("Generic"));

    // The kernel's mice come first: with one there, the display server adds none.
    QTemporaryDir dir;
    const SysfsDevices::Sources s = sourcesIn(dir);
    inputDevice(s.sysRoot, QStringLiteral("input7"), "Logitech USB Optical Mouse", "0003", "046d", "c077", threeButtons, relativeXY);
    DeviceTree kernel;
    SysfsDevices::addTo(kernel, s);
    DisplayServerPointers::addToIfNoMouse(kernel, mice);
    QCOMPARE(kernel.keysOfClass(QStringLiteral("Mouse")).size(), size_t(1));
}

void SystemRuntime::this_machine_general_readings_are_sound()
{
    LinuxGeneralQueries os;
    QVERIFY(!os.userName().isEmpty());
    QVERIFY(!os.computerName().isEmpty());
    QVERIFY(os.tempPath().endsWith(QLatin1Char('/')));
    QVERIFY(QDir(os.systemDirectory()).exists());
    QVERIFY(QFileInfo::exists(os.systemDirectory()));
    const MemoryStatus m = os.memoryStatus();
    QVERIFY(m.totalPhysical > (quint64(64) << 20));
    QVERIFY(m.memoryLoad <= 100);
    QVERIFY(os.version().majorVersion >= 3);
    LinuxDiskQueries disks;
    QVERIFY(disks.hasExtendedFreeSpace());
    const QStringList roots = disks.logicalDrives();
    QVERIFY(!roots.isEmpty());
    VolumeInformation info;
    QVERIFY(disks.volumeInformation(roots.first(), info));
    QVERIFY(info.serialNumber != 0);
}

QTEST_MAIN(SystemRuntime)
#include "tst_system_runtime.moc"
