#include "HardwareIds.h"

#include <QFile>

#include <algorithm>
#include <cctype>

namespace {

bool hex4(const QByteArray &line, int from, quint16 &value)
{
    if (line.size() < from + 4)
        return false;
    // Four hex digits exactly: the number parser would also take " 86" or "+086".
    const QByteArray digits = line.mid(from, 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)); }))
        return false;
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok)
        return false;
    // The id must be followed by blanks and a name.
    if (line.size() > from + 4 && line[from + 4] != ' ' && line[from + 4] != '\t')
        return false;
    value = quint16(v);
    return true;
}

QString nameAfterId(const QByteArray &line, int from)
{
    return QString::fromUtf8(line.mid(from + 4).trimmed());
}

} // namespace

HardwareIds::HardwareIds(QString databasePath)
    : m_path(std::move(databasePath))
{
}

HardwareIds::Names HardwareIds::lookup(quint16 vendorId, quint16 deviceId) const
{
    Names names;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    bool inVendor = false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line[0] != '\t') {
            if (inVendor)
                break; // the vendor's devices are all read
            quint16 id = 0;
            // Other top-level sections (device classes, languages, ...) do not start with four hex digits.
            if (hex4(line, 0, id) && id == vendorId) {
                names.vendor = nameAfterId(line, 0);
                inVendor = true;
            }
            continue;
        }
        if (!inVendor || line.size() < 2 || line[1] == '\t')
            continue; // subsystem lines
        quint16 id = 0;
        if (hex4(line, 1, id) && id == deviceId) {
            names.device = nameAfterId(line, 1);
            break;
        }
    }
    return names;
}
