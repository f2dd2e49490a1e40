#pragma once

#include <QList>
#include <QString>

// The mounted filesystems a user browses: what stands in for drives.
struct Volume
{
    QString mountPoint;   // the drive's identifier
    QString device;       // as the mount table gives it ("/dev/sda1", "server:/export", "tmpfs")
    QString fsType;       // "ext4", "nfs", "tmpfs", ...
    QString label;        // may be empty
    QString uuid;         // the filesystem's identity as blkid prints it; may be empty
};

namespace Volumes {

// Parses a mountinfo table (the format of /proc/self/mountinfo) into the
// volumes a user browses, in mount order, as a file manager shows them: the
// root, the filesystem holding the user's home (or one inside it), mounts
// under /media, /run/media and /mnt, and FUSE mounts the user made. Pseudo
// filesystems, the system's own mounts (/boot, /var, /tmp, /run, /dev/shm...)
// and other users' mounts are left out. home is the user's home folder.
QList<Volume> parseMountInfo(const QByteArray &mountInfo, const QString &home = QString());

// The name of the link in folder that leads to device, as udev keeps labels
// and identities (/dev/disk/by-label, by-uuid); empty without one.
QString linkNameFor(const QString &folder, const QString &device);

// The volumes of this machine now, as this user may browse them (a mount
// point the user cannot read is left out), with labels and identities where
// they can be read (udev's links, else the filesystem's own superblock).
QList<Volume> list();

// Label and identity of the filesystem on a block device, read from its
// superblock; false when the device cannot be read (no permission, no medium).
bool probeIdentity(const QString &device, QString &label, QString &uuid);

// The volume holding the path: the one with the longest mount point above it.
Volume containing(const QString &path, const QList<Volume> &volumes);

} // namespace Volumes
