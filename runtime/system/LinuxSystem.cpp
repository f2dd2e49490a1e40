#include "LinuxSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

QString LinuxGeneralQueries::userName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
}

QString LinuxGeneralQueries::computerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString LinuxGeneralQueries::windowsDirectory()
{
    return QStringLiteral("/usr");
}

QString LinuxGeneralQueries::systemDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&gnu_get_libc_version), &info) && info.dli_fname) {
        const QFileInfo library(QString::fromLocal8Bit(info.dli_fname));
        const QString folder = QFileInfo(library.canonicalFilePath()).absolutePath();
        if (!folder.isEmpty())
            return folder;
    }
    return QStringLiteral("/usr/lib");
}

QString LinuxGeneralQueries::tempPath()
{
    QString path = QDir::cleanPath(QDir::tempPath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

OsVersionInfo LinuxGeneralQueries::versionFromRelease(const QByteArray &release)
{
    OsVersionInfo v;
    v.platformId = PlatformIdLinux;
    // "6.1.0-13-amd64": the leading numbers, separated by dots.
    quint32 numbers[3] = {0, 0, 0};
    int at = 0;
    int part = 0;
    while (part < 3 && at < release.size()) {
        int start = at;
        quint64 value = 0;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            value = value * 10 + quint64(release[at] - '0');
            if (value > 0xffffffffu)
                value = 0xffffffffu;
            ++at;
        }
        if (at == start)
            break;
        numbers[part++] = quint32(value);
        if (at < release.size() && release[at] == '.')
            ++at;
        else
            break;
    }
    v.majorVersion = numbers[0];
    v.minorVersion = numbers[1];
    v.buildNumber = numbers[2];
    return v;
}

OsVersionInfo LinuxGeneralQueries::version()
{
    utsname name{};
    if (uname(&name) != 0) {
        OsVersionInfo none;
        none.platformId = PlatformIdLinux;
        return none;
    }
    return versionFromRelease(QByteArray(name.release));
}

namespace {

// An os-release value: unquoted, or in single or double quotes with
// backslash escapes in the double-quoted form.
QString osReleaseValue(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return QString::fromUtf8(value.mid(1, value.size() - 2));
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted)
        value = value.mid(1, value.size() - 2);
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain.append(value[i]);
    }
    return QString::fromUtf8(plain);
}

} // namespace

QString LinuxGeneralQueries::distributionFromOsRelease(const QByteArray &osRelease)
{
    QString pretty, name;
    for (const QByteArray &line : osRelease.split('\n')) {
        if (line.startsWith("PRETTY_NAME="))
            pretty = osReleaseValue(line.mid(12));
        else if (line.startsWith("NAME="))
            name = osReleaseValue(line.mid(5));
    }
    // A PRETTY_NAME of blanks names nothing: NAME still does.
    pretty = pretty.trimmed();
    return pretty.isEmpty() ? name.trimmed() : pretty;
}

QString LinuxGeneralQueries::distribution()
{
    // The file's two places, as systemd documents them.
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return distributionFromOsRelease(file.read(64 * 1024));
    }
    return {};
}

MemoryStatus LinuxGeneralQueries::memoryFromMeminfo(const QByteArray &meminfo)
{
    quint64 total = 0, available = 0, freeMem = 0, buffers = 0, cached = 0;
    bool haveAvailable = false;
    for (const QByteArray &line : meminfo.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        QByteArray rest = line.mid(colon + 1).trimmed();
        quint64 factor = 1;
        if (rest.endsWith(" kB")) {
            rest.chop(3);
            factor = 1024;
        }
        const quint64 value = rest.trimmed().toULongLong() * factor;
        if (key == "MemTotal")
            total = value;
        else if (key == "MemAvailable") {
            available = value;
            haveAvailable = true;
        } else if (key == "MemFree")
            freeMem = value;
        else if (key == "Buffers")
            buffers = value;
        else if (key == "Cached")
            cached = value;
    }
    if (!haveAvailable)
        available = freeMem + buffers + cached;
    MemoryStatus status;
    status.totalPhysical = total;
    if (total > 0) {
        const quint64 used = available < total ? total - available : 0;
        status.memoryLoad = quint32((used * 100 + total / 2) / total);
    }
    return status;
}

MemoryStatus LinuxGeneralQueries::memoryStatus()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (file.open(QIODevice::ReadOnly)) {
        const MemoryStatus status = memoryFromMeminfo(file.readAll());
        if (status.totalPhysical > 0)
            return status;
    }
    struct sysinfo info{};
    MemoryStatus status;
    if (sysinfo(&info) == 0 && info.totalram > 0) {
        const quint64 unit = info.mem_unit ? info.mem_unit : 1;
        status.totalPhysical = quint64(info.totalram) * unit;
        const quint64 freeBytes = (quint64(info.freeram) + quint64(info.bufferram)) * unit;
        const quint64 used = freeBytes < status.totalPhysical ? status.totalPhysical - freeBytes : 0;
        status.memoryLoad = quint32(used * 100 / status.totalPhysical);
    }
    return status;
}

SystemTime SystemClock::localTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    SystemTime t;
    t.year = now.date().year();
    t.month = now.date().month();
    t.day = now.date().day();
    t.dayOfWeek = now.date().dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7
    t.hour = now.time().hour();
    t.minute = now.time().minute();
    t.second = now.time().second();
    return t;
}
