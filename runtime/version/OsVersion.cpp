#include "OsVersion.h"

#include <QRegularExpression>

#include <sys/utsname.h>

bool SystemOsVersion::GetVersionEx(OSVERSIONINFO &info)
{
    if (info.dwOSVersionInfoSize != 148)
        return false;
    utsname names{};
    if (uname(&names) != 0)
        return false;
    return parseRelease(QString::fromLocal8Bit(names.release), info);
}

bool SystemOsVersion::parseRelease(const QString &release, OSVERSIONINFO &info)
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(.*)$"));
    const QRegularExpressionMatch m = numbers.match(release);
    if (!m.hasMatch())
        return false;
    info.dwMajorVersion = m.captured(1).toUInt();
    info.dwMinorVersion = m.captured(2).toUInt();
    info.dwBuildNumber = m.captured(3).toUInt();
    info.dwPlatformId = PlatformLinux;
    info.szCSDVersion = m.captured(4).left(127);
    return true;
}
