#pragma once

#include "SystemQueries.h"

#include <QList>

struct Volume;

// What decides a drive's type: its filesystem and the block device under it.
struct DriveFacts
{
    QString fsType;
    QString device;            // as the mount table gives it
    bool blockDevice = false;  // the source is a block device of this machine
    bool removable = false;    // the kernel marks the disk (or the partition's disk) removable
    bool optical = false;      // an optical drive (SCSI type 5, /dev/sr*)
};

namespace Drives {

// Network filesystems are remote, optical media Cd-Rom, RAM filesystems a
// Ram disk, disks the kernel marks removable Removable, other local disks Fixed.
int classify(const DriveFacts &facts);

// A 32-bit serial from the filesystem's identity as blkid prints it: FAT's
// and exFAT's "XXXX-XXXX" is the serial itself, NTFS's 64-bit serial gives
// its low half (what the volume reports as its serial), a longer UUID its
// first 32 bits. 0 when the text holds no identity.
quint32 serialFromUuid(const QString &uuid);

// Folds the kernel's 64-bit filesystem id to 32 bits, for filesystems without a UUID.
quint32 serialFromFsid(quint64 fsid);

} // namespace Drives

// The drives of this machine: Volumes::list(), statvfs and sysfs.
class LinuxDiskQueries : public DiskQueries
{
public:
    LinuxDiskQueries();
    ~LinuxDiskQueries() override;

    bool hasExtendedFreeSpace() override;
    QStringList logicalDrives() override;
    int driveType(const QString &root) override;
    bool volumeInformation(const QString &root, VolumeInformation &info) override;
    bool diskFreeSpaceEx(const QString &root, quint64 &freeToCaller, quint64 &totalBytes,
                         quint64 &totalFreeBytes) override;
    bool diskFreeSpace(const QString &root, quint32 &sectorsPerCluster, quint32 &bytesPerSector,
                       quint32 &freeClusters, quint32 &totalClusters) override;

    // Facts about the device from sysfs below sysRoot.
    static DriveFacts factsFor(const QString &fsType, const QString &device,
                               const QString &sysRoot = QStringLiteral("/sys"));

private:
    const Volume *volumeAt(const QString &root);
    QList<Volume> m_volumes;
    bool m_listed = false;
};
