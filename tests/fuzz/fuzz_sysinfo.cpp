// The readers of system information on any file contents: /proc/meminfo's
// total and load, the kernel release's numbers, the distribution's name
// from os-release, an input device's buttons from its sysfs capability
// bitmaps, and a name from an id database, each against a plain reading
// written here (or, for os-release, a value quoted as the file's format
// says, which must come back as it was).
//
// Input: a byte picking the reader, then what it reads.

#include "FuzzSupport.h"
#include "HardwareIds.h"
#include "LinuxSystem.h"
#include "SysfsDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cctype>
#include <optional>

namespace {

bool allDigits(const QByteArray &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number, or nothing when it does not fit 64 bits.
std::optional<quint64> decimal(const QByteArray &s)
{
    quint64 v = 0;
    for (char c : s) {
        if (v > (~quint64(0) - quint64(c - '0')) / 10)
            return std::nullopt;
        v = v * 10 + quint64(c - '0');
    }
    return v;
}

QByteArray stripped(QByteArray s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; };
    while (!s.isEmpty() && blank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

void meminfo(const QByteArray &text)
{
    // The last line of each name wins; a value is digits, in kB when it says so.
    std::optional<quint64> total = 0, available, freeMem = 0, buffers = 0, cached = 0;
    bool overflow = false;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        QByteArray value = stripped(line.mid(colon + 1));
        quint64 unit = 1;
        if (value.endsWith(" kB")) {
            value = stripped(value.chopped(3));
            unit = 1024;
        }
        std::optional<quint64> v = allDigits(value) ? decimal(value) : std::optional<quint64>(0);
        if (!v)
            v = 0; // too long a number reads as none
        if (*v > ~quint64(0) / unit)
            overflow = true;
        const quint64 bytes = *v * unit;
        const QByteArray key = line.left(colon);
        if (key == "MemTotal")
            total = bytes;
        else if (key == "MemAvailable")
            available = bytes;
        else if (key == "MemFree")
            freeMem = bytes;
        else if (key == "Buffers")
            buffers = bytes;
        else if (key == "Cached")
            cached = bytes;
    }
    const MemoryStatus status = LinuxGeneralQueries::memoryFromMeminfo(text);
    fuzz::check(status.memoryLoad <= 100, "the load is a percentage", QByteArray::number(status.memoryLoad));
    // No machine has 16 EiB; no kernel writes a NUL into the file.
    if (overflow || text.contains('\0'))
        return;
    fuzz::check(status.totalPhysical == *total, "the total is MemTotal",
                QByteArray::number(status.totalPhysical) + " for " + QByteArray::number(*total));
    if (*total == 0) {
        fuzz::check(status.memoryLoad == 0, "no load without a total");
        return;
    }
    const unsigned __int128 avail = available ? *available : (unsigned __int128)*freeMem + *buffers + *cached;
    const unsigned __int128 used = avail < *total ? *total - avail : 0;
    const quint32 load = quint32((used * 100 + *total / 2) / *total);
    fuzz::check(status.memoryLoad == load, "the load is the share not available",
                QByteArray::number(status.memoryLoad) + " for " + QByteArray::number(load));
}

void release(const QByteArray &text)
{
    // Up to three dot-separated runs of digits at the start, each at most 2^32 - 1.
    quint32 expected[3] = {0, 0, 0};
    qsizetype at = 0;
    for (int part = 0; part < 3; ++part) {
        const qsizetype start = at;
        while (at < text.size() && std::isdigit(uchar(text[at])))
            ++at;
        if (at == start)
            break;
        const std::optional<quint64> v = decimal(text.mid(start, at - start));
        expected[part] = !v || *v > 0xffffffffu ? 0xffffffffu : quint32(*v);
        if (at >= text.size() || text[at] != '.')
            break;
        ++at;
    }
    const OsVersionInfo v = LinuxGeneralQueries::versionFromRelease(text);
    fuzz::check(v.platformId == PlatformIdLinux, "the platform is Linux");
    fuzz::check(v.majorVersion == expected[0] && v.minorVersion == expected[1] && v.buildNumber == expected[2],
                "the release's numbers", QByteArray::number(v.majorVersion) + "." + QByteArray::number(v.minorVersion)
                                             + "." + QByteArray::number(v.buildNumber));
}

void osRelease(fuzz::Input &in)
{
    // A value quoted the way os-release(5) says comes back as it was.
    const uint8_t how = in.u8();
    const QByteArray name = in.field('\n');
    const QByteArray pretty = in.field('\n');
    const QByteArray other = in.rest();
    auto quoted = [](const QByteArray &value, uint8_t style) {
        if (style == 1 && !value.contains('\''))
            return "'" + value + "'";
        QByteArray out = "\"";
        for (char c : value) {
            if (c == '"' || c == '\\' || c == '$' || c == '`')
                out += '\\';
            out += c;
        }
        return out + "\"";
    };
    QByteArray file = other.left(other.indexOf('\n') + 1); // any line of another name first
    if (file.startsWith("NAME=") || file.startsWith("PRETTY_NAME="))
        file.clear();
    file += "NAME=" + quoted(name, how & 1) + "\n";
    if (how & 2)
        file += "PRETTY_NAME=" + quoted(pretty, (how >> 2) & 1) + "\n";
    const QString got = LinuxGeneralQueries::distributionFromOsRelease(file);
    const QString expected = QString::fromUtf8((how & 2) && !pretty.trimmed().isEmpty() ? pretty : name).trimmed();
    fuzz::check(got == expected, "the distribution's name as quoted", got.toUtf8() + " for " + expected.toUtf8());
    // Anything at all gives one line, trimmed.
    const QString any = LinuxGeneralQueries::distributionFromOsRelease(other);
    fuzz::check(!any.contains(QLatin1Char('\n')) && any == any.trimmed(), "a name is one trimmed line", any.toUtf8());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::fail("scratch file not written");
}

// A bitmap as the kernel prints it: words of a long, most significant first,
// in hex without leading zeros, blank-separated; leading zero words left out.
QByteArray bitmapText(fuzz::Input &in, std::vector<quint64> &words)
{
    words.assign(1 + in.u8() % 8, 0);
    for (quint64 &w : words)
        w = in.flag() ? quint64(in.u32()) << 32 | in.u32() : (in.flag() ? quint64(1) << (in.u8() % 64) : 0);
    size_t top = words.size();
    while (top > 1 && words[top - 1] == 0)
        --top;
    QByteArray out;
    for (size_t i = top; i-- > 0;)
        out += QByteArray::number(words[i], 16) + (i ? QByteArray(1 + in.u8() % 2, ' ') : QByteArray());
    return out + "\n";
}

bool bit(const std::vector<quint64> &words, int n)
{
    return size_t(n / 64) < words.size() && (words[size_t(n / 64)] >> (n % 64)) & 1;
}

void buttons(fuzz::Input &in)
{
    const QString root = fuzz::scratch() + QStringLiteral("/sys");
    QDir(root).removeRecursively();
    int most = 0;
    const int devices = 1 + in.u8() % 3;
    for (int d = 0; d < devices; ++d) {
        const QString dir = root + QStringLiteral("/class/input/input%1/capabilities/").arg(d);
        std::vector<quint64> key, rel, abs;
        writeFile(dir + QStringLiteral("key"), bitmapText(in, key));
        writeFile(dir + QStringLiteral("rel"), bitmapText(in, rel));
        writeFile(dir + QStringLiteral("abs"), bitmapText(in, abs));
        const bool pointer = bit(key, 0x110) && ((bit(rel, 0) && bit(rel, 1)) || (bit(abs, 0) && bit(abs, 1) && bit(key, 0x145)));
        int n = 0;
        for (int b = 0x110; b <= 0x117; ++b)
            n += bit(key, b);
        if (pointer)
            most = std::max(most, n);
    }
    const int got = SysfsDevices::mouseButtons(root);
    fuzz::check(got == most, "the buttons the bitmaps set", QByteArray::number(got) + " for " + QByteArray::number(most));
}

void ids(fuzz::Input &in)
{
    const quint16 vendor = in.u16(), device = in.u16();
    const QByteArray text = in.rest();
    const QString path = fuzz::scratch() + QStringLiteral("/ids");
    writeFile(path, text);
    const HardwareIds::Names names = HardwareIds(path).lookup(vendor, device);
    // A name found stands in the file after its id.
    const QByteArray v = QByteArray::number(vendor, 16).rightJustified(4, '0');
    const QByteArray d = QByteArray::number(device, 16).rightJustified(4, '0');
    const QString words = QString::fromUtf8(text);
    if (!names.vendor.isEmpty())
        fuzz::check(text.toLower().contains(v) && words.contains(names.vendor), "a vendor's name is in the file");
    if (!names.device.isEmpty()) {
        fuzz::check(!names.vendor.isEmpty(), "a device's vendor is known");
        fuzz::check(text.toLower().contains("\t" + d) && words.contains(names.device), "a device's name is in the file");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    switch (in.u8() % 5) {
    case 0: meminfo(in.rest()); break;
    case 1: release(in.rest()); break;
    case 2: osRelease(in); break;
    case 3: buttons(in); break;
    default: ids(in);
    }
    return 0;
}
