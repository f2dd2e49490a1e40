#pragma once

#include "DeviceTree.h"
#include "SystemQueries.h"
#include "SystemServices.h"

#include <QMap>

#include <memory>

// Scripted operating-system answers for the system information window.

struct FakeGeneral : GeneralQueries
{
    QString user = QStringLiteral("alice");
    QString computer = QStringLiteral("desk");
    QString windows = QStringLiteral("/usr");
    QString system = QStringLiteral("/usr/lib/x86_64-linux-gnu");
    QString temp = QStringLiteral("/tmp/");
    OsVersionInfo osVersion{PlatformIdLinux, 6, 1, 0};
    QString distro = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    MemoryStatus memory{37, quint64(24) << 30};

    QString userName() override { return user; }
    QString computerName() override { return computer; }
    QString windowsDirectory() override { return windows; }
    QString systemDirectory() override { return system; }
    QString tempPath() override { return temp; }
    OsVersionInfo version() override { return osVersion; }
    QString distribution() override { return distro; }
    MemoryStatus memoryStatus() override { return memory; }
};

struct FakeClock : LocalClock
{
    SystemTime now{2006, 1, 0, 1, 0, 0, 0};
    int reads = 0;
    SystemTime localTime() override
    {
        ++reads;
        return now;
    }
};

struct FakeDrive
{
    int type = DriveFixed;
    bool readable = true;
    VolumeInformation info;
    quint64 total = 0;
    quint64 free = 0;
    quint32 sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};

struct FakeDisks : DiskQueries
{
    bool extended = true;
    QStringList order;
    QMap<QString, FakeDrive> drives;
    int probes = 0;
    int spaceQueries = 0;

    void add(const QString &root, const FakeDrive &drive)
    {
        order.append(root);
        drives.insert(root, drive);
    }

    bool hasExtendedFreeSpace() override
    {
        ++probes;
        return extended;
    }
    QStringList logicalDrives() override { return order; }
    int driveType(const QString &root) override { return drives.contains(root) ? drives[root].type : DriveNoRootDir; }
    bool volumeInformation(const QString &root, VolumeInformation &info) override
    {
        if (!drives.contains(root) || !drives[root].readable)
            return false;
        info = drives[root].info;
        return true;
    }
    bool diskFreeSpaceEx(const QString &root, quint64 &toCaller, quint64 &total, quint64 &totalFree) override
    {
        ++spaceQueries;
        if (!drives.contains(root))
            return false;
        toCaller = drives[root].free / 2;
        total = drives[root].total;
        totalFree = drives[root].free;
        return true;
    }
    bool diskFreeSpace(const QString &root, quint32 &spc, quint32 &bps, quint32 &freeClusters,
                       quint32 &totalClusters) override
    {
        ++spaceQueries;
        if (!drives.contains(root))
            return false;
        const FakeDrive &d = drives[root];
        spc = d.sectorsPerCluster;
        bps = d.bytesPerSector;
        freeClusters = d.freeClusters;
        totalClusters = d.totalClusters;
        return true;
    }
};

struct FakeDisplay : DisplayQueries
{
    double width = 1024 * 15.0, height = 768 * 15.0, perX = 15, perY = 15;
    int bits = 32;
    int buttons = 3;
    double screenWidthTwips() override { return width; }
    double screenHeightTwips() override { return height; }
    double twipsPerPixelX() override { return perX; }
    double twipsPerPixelY() override { return perY; }
    int bitsPerPixel() override { return bits; }
    int mouseButtons() override { return buttons; }
};

// The fakes, kept reachable after the window has taken ownership.
struct FakeSystem
{
    FakeGeneral *general = nullptr;
    FakeClock *clock = nullptr;
    FakeDisks *disks = nullptr;
    FakeDisplay *display = nullptr;
    DeviceTree *tree = nullptr;

    SystemServices services()
    {
        SystemServices s;
        auto g = std::make_unique<FakeGeneral>();
        auto c = std::make_unique<FakeClock>();
        auto d = std::make_unique<FakeDisks>();
        auto p = std::make_unique<FakeDisplay>();
        auto t = std::make_unique<DeviceTree>();
        general = g.get();
        clock = c.get();
        disks = d.get();
        display = p.get();
        tree = t.get();
        s.general = std::move(g);
        s.clock = std::move(c);
        s.disks = std::move(d);
        s.display = std::move(p);
        s.registry = std::move(t);
        return s;
    }
};
