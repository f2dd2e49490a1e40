#include "LinuxDisks.h"

#include "SysfsText.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dlfcn.h>
#include <sys/statvfs.h>

namespace Drives {

int classify(const DriveFacts &facts)
{
    static const QSet<QString> remote = {
        QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("ncpfs"), QStringLiteral("afs"), QStringLiteral("ceph"),
        QStringLiteral("glusterfs"), QStringLiteral("9p"), QStringLiteral("virtiofs"), QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.rclone"), QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.davfs2"), QStringLiteral("lustre"),
    };
    static const QSet<QString> ram = {QStringLiteral("tmpfs"), QStringLiteral("ramfs")};
    static const QSet<QString> optical = {QStringLiteral("iso9660"), QStringLiteral("udf")};
    static const QSet<QString> localWithoutDevice = {
        QStringLiteral("overlay"), QStringLiteral("zfs"), QStringLiteral("btrfs"), QStringLiteral("bcachefs"),
        QStringLiteral("fuseblk"),
    };
    const QString fs = facts.fsType.toLower();
    if (remote.contains(fs) || facts.device.startsWith(QLatin1String("//")))
        return DriveRemote;
    if (facts.optical || optical.contains(fs))
        return DriveCdRom;
    const QString deviceName = QFileInfo(facts.device).fileName();
    const bool ramDevice = facts.device.startsWith(QLatin1String("/dev/"))
                           && (deviceName.startsWith(QLatin1String("zram")) || deviceName.startsWith(QLatin1String("ram")));
    if (ram.contains(fs) || ramDevice)
        return DriveRamDisk;
    if (facts.blockDevice)
        return facts.removable ? DriveRemovable : DriveFixed;
    if (localWithoutDevice.contains(fs))
        return DriveFixed;
    // "host:/export" is how network mounts name their source.
    if (facts.device.contains(QLatin1String(":/")))
        return DriveRemote;
    return DriveUnknown;
}

quint32 serialFromUuid(const QString &uuid)
{
    QString hex = uuid;
    hex.remove(QLatin1Char('-'));
    if (hex.isEmpty())
        return 0;
    for (const QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return 0;
    if (hex.size() <= 8)
        return hex.toUInt(nullptr, 16);
    if (hex.size() == 16)
        return hex.right(8).toUInt(nullptr, 16);
    return hex.left(8).toUInt(nullptr, 16);
}

quint32 serialFromFsid(quint64 fsid)
{
    return quint32(fsid) ^ quint32(fsid >> 32);
}

} // namespace Drives

namespace {

using Sysfs::readText;

bool statRoot(const QString &root, struct statvfs &out)
{
    return ::statvfs(QFile::encodeName(root).constData(), &out) == 0;
}

} // namespace

LinuxDiskQueries::LinuxDiskQueries() = default;
LinuxDiskQueries::~LinuxDiskQueries() = default;

DriveFacts LinuxDiskQueries::factsFor(const QString &fsType, const QString &device, const QString &sysRoot)
{
    DriveFacts facts;
    facts.fsType = fsType;
    facts.device = device;
    if (!device.startsWith(QLatin1String("/dev/")))
        return facts;
    QString name = QFileInfo(device).fileName();
    // /dev/mapper/... and /dev/disk/by-... are links to the kernel's names.
    const QString real = QFileInfo(device).canonicalFilePath();
    if (!real.isEmpty())
        name = QFileInfo(real).fileName();
    const QString block = sysRoot + QStringLiteral("/class/block/") + name;
    if (!QFileInfo::exists(block))
        return facts;
    facts.blockDevice = true;
    // A partition's removable flag lives with its disk, one folder up.
    QString disk = block;
    if (QFileInfo::exists(block + QStringLiteral("/partition")))
        disk = QFileInfo(QFileInfo(block).canonicalFilePath()).absolutePath();
    facts.removable = readText(disk + QStringLiteral("/removable")) == QLatin1String("1");
    facts.optical = name.startsWith(QLatin1String("sr")) || readText(disk + QStringLiteral("/device/type")) == QLatin1String("5");
    return facts;
}

bool LinuxDiskQueries::hasExtendedFreeSpace()
{
    // Looks the 64-bit query up in the libraries loaded, as the window's probe asks.
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (!self)
        return false;
    const bool found = dlsym(self, "statvfs") != nullptr;
    dlclose(self);
    return found;
}

const Volume *LinuxDiskQueries::volumeAt(const QString &root)
{
    if (!m_listed) {
        m_volumes = Volumes::list();
        m_listed = true;
    }
    for (const Volume &v : m_volumes)
        if (v.mountPoint == root)
            return &v;
    return nullptr;
}

QStringList LinuxDiskQueries::logicalDrives()
{
    m_volumes = Volumes::list();
    m_listed = true;
    QStringList roots;
    for (const Volume &v : m_volumes)
        roots.append(v.mountPoint);
    return roots;
}

int LinuxDiskQueries::driveType(const QString &root)
{
    const Volume *v = volumeAt(root);
    if (!v)
        return DriveNoRootDir;
    return Drives::classify(factsFor(v->fsType, v->device));
}

bool LinuxDiskQueries::volumeInformation(const QString &root, VolumeInformation &info)
{
    const Volume *v = volumeAt(root);
    struct statvfs st{};
    if (!v || !statRoot(root, st))
        return false;
    info.volumeName = v->label;
    info.fileSystemName = v->fsType;
    info.serialNumber = Drives::serialFromUuid(v->uuid);
    if (info.serialNumber == 0)
        info.serialNumber = Drives::serialFromFsid(quint64(st.f_fsid));
    return true;
}

bool LinuxDiskQueries::diskFreeSpaceEx(const QString &root, quint64 &freeToCaller, quint64 &totalBytes,
                                       quint64 &totalFreeBytes)
{
    struct statvfs st{};
    if (!statRoot(root, st))
        return false;
    const quint64 unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    totalBytes = quint64(st.f_blocks) * unit;
    totalFreeBytes = quint64(st.f_bfree) * unit;
    freeToCaller = quint64(st.f_bavail) * unit;
    return true;
}

bool LinuxDiskQueries::diskFreeSpace(const QString &root, quint32 &sectorsPerCluster, quint32 &bytesPerSector,
                                     quint32 &freeClusters, quint32 &totalClusters)
{
    struct statvfs st{};
    if (!statRoot(root, st))
        return false;
    // A filesystem block is the cluster; sectors of 512 bytes where the block divides into them.
    const quint64 unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    if (unit >= 512 && unit % 512 == 0) {
        bytesPerSector = 512;
        sectorsPerCluster = quint32(unit / 512);
    } else {
        bytesPerSector = quint32(unit);
        sectorsPerCluster = 1;
    }
    // The old query counts clusters in 32 bits.
    totalClusters = quint32(std::min<quint64>(st.f_blocks, 0xffffffffu));
    freeClusters = quint32(std::min<quint64>(st.f_bfree, 0xffffffffu));
    return true;
}
