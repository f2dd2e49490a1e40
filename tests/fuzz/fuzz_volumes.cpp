// The drive list's two decoders: the mount table and udev's label links.
//
// Input: a flag byte. Flag bit 0 set: the rest is a whole mount table, which
// must parse without fault into volumes with distinct, non-empty mount
// points. Clear: the rest is NUL-separated labels; each becomes a mount point
// escaped as the kernel writes it (round trip through the table) and a link
// named as udev names it (round trip through the by-label folder).

#include "FuzzSupport.h"
#include "Volumes.h"

#include <QFile>
#include <QSet>

#include <cctype>

#include <unistd.h>

namespace {

// The kernel writes blanks, tabs, newlines and backslashes of a mount path as
// three octal digits.
QByteArray kernelEscaped(const QByteArray &path)
{
    QByteArray out;
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

bool validUtf8At(const QByteArray &s, qsizetype i, int *length)
{
    const uchar c = uchar(s[i]);
    const int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size())
        return false;
    const QByteArray seq = s.mid(i, n);
    if (QString::fromUtf8(seq).toUtf8() != seq)
        return false;
    *length = n;
    return true;
}

// udev's link names: letters, digits, "#+-.:=@_" and whole UTF-8 characters
// stay; every other byte becomes "\xNN".
QByteArray udevEscaped(const QByteArray &label)
{
    static const QByteArray plain = "#+-.:=@_";
    QByteArray out;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const uchar c = uchar(label[i]);
        int n = 0;
        if (c >= 0x80 && validUtf8At(label, i, &n)) {
            out += label.mid(i, n);
            i += n - 1;
        } else if (std::isalnum(c) || (c != 0 && plain.contains(char(c)))) {
            out += char(c);
        } else {
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        }
    }
    return out;
}

void wholeTable(const QByteArray &table)
{
    const QList<Volume> volumes = Volumes::parseMountInfo(table);
    QSet<QString> points;
    for (const Volume &v : volumes) {
        fuzz::check(!v.mountPoint.isEmpty(), "a volume has a mount point");
        fuzz::check(!points.contains(v.mountPoint), "a mount point is listed once", v.mountPoint.toUtf8());
        points.insert(v.mountPoint);
    }
}

void roundTrips(fuzz::Input &in)
{
    QList<QByteArray> labels;
    while (!in.atEnd() && labels.size() < 8) {
        const QByteArray label = in.field().left(100);
        if (!label.isEmpty())
            labels.append(label);
    }

    // Through the mount table, each label a folder under /media.
    QByteArray table;
    int id = 20;
    for (const QByteArray &label : labels) {
        const QByteArray point = "/media/" + QByteArray(label).replace('/', '_');
        table += QByteArray::number(id++) + " 1 8:1 / " + kernelEscaped(point) + " rw,relatime shared:1 - ext4 /dev/sdb1 rw\n";
    }
    const QList<Volume> volumes = Volumes::parseMountInfo(table);
    for (const QByteArray &label : labels) {
        const QString point = QString::fromUtf8("/media/" + QByteArray(label).replace('/', '_'));
        bool found = false;
        for (const Volume &v : volumes)
            found |= v.mountPoint == point && v.fsType == QLatin1String("ext4") && v.device == QLatin1String("/dev/sdb1");
        fuzz::check(found, "a mount point comes back from the table", point.toUtf8());
    }

    // Through a by-label folder, each label a link to its own device file.
    const QString folder = fuzz::scratch() + QStringLiteral("/by-label");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < labels.size(); ++i) {
        const QByteArray name = udevEscaped(labels[i]);
        if (name.size() > 255)
            continue;
        const QString device = fuzz::scratch() + QStringLiteral("/dev%1").arg(i);
        QFile(device).open(QIODevice::WriteOnly);
        const QByteArray link = QFile::encodeName(folder) + '/' + name;
        if (::symlink(QFile::encodeName(device).constData(), link.constData()) != 0)
            continue; // a label twice
        if (fuzz::known("volumes-dot-labels") && name.startsWith('.'))
            continue;
        fuzz::check(Volumes::linkNameFor(folder, device) == QString::fromUtf8(labels[i]), "a label comes back from its link",
                    labels[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    if (in.u8() & 1)
        wholeTable(in.rest());
    else
        roundTrips(in);
    return 0;
}
