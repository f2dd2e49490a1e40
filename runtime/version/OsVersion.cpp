#include "OsVersion.h"

#include "LinuxSystem.h"
#include "SystemQueries.h"

const std::uint32_t OsVersion::PlatformLinux = PlatformIdLinux;

bool SystemOsVersion::GetVersionEx(OSVERSIONINFO &info)
{
    if (info.dwOSVersionInfoSize != 148)
        return false;
    const OsVersionInfo v = LinuxGeneralQueries().version();
    if (v.majorVersion == 0)
        return false;
    info.dwMajorVersion = v.majorVersion;
    info.dwMinorVersion = v.minorVersion;
    info.dwBuildNumber = v.buildNumber;
    info.dwPlatformId = v.platformId;
    return true;
}
