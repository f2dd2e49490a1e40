#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <blkid/blkid.h>

#include <cctype>
#include <unistd.h>

namespace {

// Octal escapes the kernel uses for blanks and backslashes in mount paths.
QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

bool isPseudo(const QString &fsType, const QString &mountPoint)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("cgroup"), QStringLiteral("cgroup2"),
        QStringLiteral("devtmpfs"), QStringLiteral("devpts"), QStringLiteral("securityfs"), QStringLiteral("pstore"),
        QStringLiteral("bpf"), QStringLiteral("debugfs"), QStringLiteral("tracefs"), QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"), QStringLiteral("fusectl"), QStringLiteral("configfs"), QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"), QStringLiteral("nsfs"), QStringLiteral("rpc_pipefs"),
        QStringLiteral("selinuxfs"), QStringLiteral("ramfs"), QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.portal"),
        QStringLiteral("squashfs"),
    };
    if (pseudo.contains(fsType))
        return true;
    static const QStringList hiddenRoots = {
        QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), QStringLiteral("/run"),
        QStringLiteral("/snap"), QStringLiteral("/var/lib/snapd"), QStringLiteral("/var/snap"),
    };
    // Desktops that mount removable media under /run put them in /run/media.
    if (mountPoint.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const QString &root : hiddenRoots)
        if (mountPoint == root || mountPoint.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

bool atOrUnder(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// A FUSE mount names the user who made it in its superblock options.
bool mountedByThisUser(const QString &fsType, const QByteArray &superOptions)
{
    if (fsType != QLatin1String("fuse") && !fsType.startsWith(QLatin1String("fuse.")))
        return false;
    const QByteArray mine = "user_id=" + QByteArray::number(::getuid());
    return superOptions.split(',').contains(mine);
}

// What a file manager lists among its places: the user's own and removable
// volumes, not the system's plumbing.
bool shownToUser(const Volume &v, const QByteArray &superOptions, const QString &home)
{
    if (v.mountPoint == QLatin1String("/"))
        return true;
    if (isPseudo(v.fsType, v.mountPoint))
        return false;
    for (const char *root : {"/media", "/run/media", "/mnt"})
        if (atOrUnder(v.mountPoint, QLatin1String(root)))
            return true;
    // The filesystem holding the home folder (/home), or one inside it.
    if (!home.isEmpty() && home != QLatin1String("/")
        && (atOrUnder(home, v.mountPoint) || atOrUnder(v.mountPoint, home)))
        return true;
    return mountedByThisUser(v.fsType, superOptions);
}

// udev writes blanks, slashes and other bytes a file name should not hold as "\xNN".
QString nameFromLink(const QString &linkName)
{
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const QByteArray in = QFile::encodeName(linkName);
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x' && hexDigit(in[i + 2]) && hexDigit(in[i + 3])) {
            out.append(char(in.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
            continue;
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

} // namespace

namespace Volumes {

QString linkNameFor(const QString &folder, const QString &device)
{
    QDir links(folder);
    if (!links.exists() || !device.startsWith(QLatin1Char('/')))
        return {};
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    // A label may start with "." (".backup"): such links are hidden files.
    for (const QFileInfo &link : links.entryInfoList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == target)
            return nameFromLink(link.fileName());
    }
    return {};
}

QList<Volume> parseMountInfo(const QByteArray &mountInfo, const QString &homeFolder)
{
    const QString home = QDir::cleanPath(homeFolder.isEmpty() ? QDir::homePath() : homeFolder);
    QList<Volume> volumes;
    QSet<QString> seen;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        Volume v;
        v.mountPoint = unescape(fields[4]);
        v.fsType = unescape(fields[dash + 1]);
        v.device = unescape(fields[dash + 2]);
        if (v.mountPoint.isEmpty())
            continue;
        if (!shownToUser(v, dash + 3 < fields.size() ? fields[dash + 3] : QByteArray(), home)) {
            // A mount that hides a shown one on the same point hides it here too.
            volumes.removeIf([&](const Volume &old) { return old.mountPoint == v.mountPoint; });
            seen.remove(v.mountPoint);
            continue;
        }
        // A later mount on the same point hides the earlier one.
        if (seen.contains(v.mountPoint)) {
            for (Volume &old : volumes)
                if (old.mountPoint == v.mountPoint)
                    old = v;
            continue;
        }
        seen.insert(v.mountPoint);
        volumes.append(v);
    }
    // The root folder is always there to browse, also where the table shows
    // no filesystem at "/" (a chroot, a minimal container): without it there
    // might be no drive at all.
    if (!seen.contains(QStringLiteral("/")))
        volumes.prepend(Volume{QStringLiteral("/"), QString(), QString(), QString(), QString()});
    return volumes;
}

QList<Volume> list()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {Volume{QStringLiteral("/"), QString(), QString(), QString(), QString()}};
    QList<Volume> volumes = parseMountInfo(file.readAll());
    // Another user's mount (a 0700 /media/ann) is nothing this user can open.
    volumes.removeIf([](const Volume &v) {
        return v.mountPoint != QLatin1String("/")
               && ::access(QFile::encodeName(v.mountPoint).constData(), R_OK | X_OK) != 0;
    });
    for (Volume &v : volumes) {
        v.label = linkNameFor(QStringLiteral("/dev/disk/by-label"), v.device);
        v.uuid = linkNameFor(QStringLiteral("/dev/disk/by-uuid"), v.device);
        if (v.uuid.isEmpty() && v.device.startsWith(QLatin1String("/dev/"))) {
            QString label, uuid;
            if (probeIdentity(v.device, label, uuid)) {
                if (v.label.isEmpty())
                    v.label = label;
                v.uuid = uuid;
            }
        }
    }
    return volumes;
}

bool probeIdentity(const QString &device, QString &label, QString &uuid)
{
    // The low-level probe reads the superblock only and leaves blkid's cache file alone.
    blkid_probe probe = blkid_new_probe_from_filename(QFile::encodeName(device).constData());
    if (!probe)
        return false;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    const bool found = blkid_do_safeprobe(probe) == 0;
    if (found) {
        const char *value = nullptr;
        size_t length = 0;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
            label = QString::fromUtf8(value);
        if (blkid_probe_lookup_value(probe, "UUID", &value, &length) == 0 && value)
            uuid = QString::fromUtf8(value);
    }
    blkid_free_probe(probe);
    return found;
}

Volume containing(const QString &path, const QList<Volume> &volumes)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    Volume best;
    for (const Volume &v : volumes) {
        const bool under = clean == v.mountPoint || v.mountPoint == QLatin1String("/")
                           || clean.startsWith(v.mountPoint + QLatin1Char('/'));
        if (under && v.mountPoint.size() > best.mountPoint.size())
            best = v;
    }
    if (best.mountPoint.isEmpty())
        best.mountPoint = QStringLiteral("/");
    return best;
}

} // namespace Volumes
