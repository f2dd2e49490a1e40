#pragma once

#include <QString>

#include <cstdint>

// The operating-system version record the Windows-shaped callers read:
// major, minor and build numbers and the platform id, plus the service-pack text.
struct OSVERSIONINFO
{
    std::uint32_t dwOSVersionInfoSize = 148;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    QString szCSDVersion; // at most 127 characters
};

// Where the version comes from; tests put a table row in its place.
class OsVersion
{
public:
    // Platform ids 0..2 are the Windows families (1 the 95 family, 2 NT);
    // Linux reports one of its own (the same as the system information window's).
    static const std::uint32_t PlatformLinux;

    virtual ~OsVersion() = default;
    virtual bool GetVersionEx(OSVERSIONINFO &info) = 0;
};

// The running kernel's release, major.minor.build, as the system
// information window reads it.
class SystemOsVersion : public OsVersion
{
public:
    bool GetVersionEx(OSVERSIONINFO &info) override;
};
