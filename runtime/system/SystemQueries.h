#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the system information window asks of the operating system, shaped by
// the Windows calls it was written against. Each family is a small interface
// with a Linux implementation; tests give their own.

struct OsVersionInfo
{
    quint32 platformId = 0; // 0..2 are the Windows families
    quint32 majorVersion = 0;
    quint32 minorVersion = 0;
    quint32 buildNumber = 0;
};

// The platform id Linux reports: none of the Windows ones.
inline constexpr quint32 PlatformIdLinux = 0x4c;

struct MemoryStatus
{
    quint32 memoryLoad = 0;       // percent of physical memory in use
    quint64 totalPhysical = 0;    // bytes; 64 bits, so machines with 4 GiB and more count right
};

struct SystemTime
{
    int year = 0;
    int month = 0;
    int dayOfWeek = 0; // 0 = Sunday
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// User and computer name, the three directories, version and memory.
class GeneralQueries
{
public:
    virtual ~GeneralQueries() = default;
    virtual QString userName() = 0;
    virtual QString computerName() = 0;
    virtual QString windowsDirectory() = 0;
    virtual QString systemDirectory() = 0;
    virtual QString tempPath() = 0; // ends in a separator
    virtual OsVersionInfo version() = 0;
    // The distribution's own name ("Debian GNU/Linux 12 (bookworm)"); empty
    // where the system names none.
    virtual QString distribution() = 0;
    virtual MemoryStatus memoryStatus() = 0;
};

class LocalClock
{
public:
    virtual ~LocalClock() = default;
    virtual SystemTime localTime() = 0;
};

enum DriveType {
    DriveUnknown = 0,
    DriveNoRootDir = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
    DriveRamDisk = 6,
};

struct VolumeInformation
{
    QString volumeName;
    quint32 serialNumber = 0;
    QString fileSystemName;
};

// Drives are the mounted filesystems a user browses; a root is a mount point.
class DiskQueries
{
public:
    virtual ~DiskQueries() = default;
    // Whether the 64-bit space query is there (looked up afresh each time).
    virtual bool hasExtendedFreeSpace() = 0;
    virtual QStringList logicalDrives() = 0;
    virtual int driveType(const QString &root) = 0;
    // Fills what it can read; false when the volume cannot be read.
    virtual bool volumeInformation(const QString &root, VolumeInformation &info) = 0;
    virtual bool diskFreeSpaceEx(const QString &root, quint64 &freeToCaller, quint64 &totalBytes,
                                 quint64 &totalFreeBytes) = 0;
    virtual bool diskFreeSpace(const QString &root, quint32 &sectorsPerCluster, quint32 &bytesPerSector,
                               quint32 &freeClusters, quint32 &totalClusters) = 0;
};

// Screen metrics and the pointing device.
class DisplayQueries
{
public:
    virtual ~DisplayQueries() = default;
    virtual double screenWidthTwips() = 0;
    virtual double screenHeightTwips() = 0;
    virtual double twipsPerPixelX() = 0;
    virtual double twipsPerPixelY() = 0;
    virtual int bitsPerPixel() = 0;
    // Buttons of the pointing device, 0 when there is none.
    virtual int mouseButtons() = 0;
};
