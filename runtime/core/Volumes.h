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
};

namespace Volumes {

// Parses a mountinfo table (the format of /proc/self/mountinfo) into the
// volumes a user browses, in mount order, without pseudo filesystems.
QList<Volume> parseMountInfo(const QByteArray &mountInfo);

// The volumes of this machine now.
QList<Volume> list();

// The volume holding the path: the one with the longest mount point above it.
Volume containing(const QString &path, const QList<Volume> &volumes);

} // namespace Volumes
