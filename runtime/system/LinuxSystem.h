#pragma once

#include "SystemQueries.h"

#include <QByteArray>

// The general queries on Linux:
// - user: the account of the effective user id; computer: the host name;
// - "Windows directory": /usr, where the operating system is installed;
// - "System directory": the folder of the system's C library, where the
//   system's shared libraries live (as System32 holds the system's DLLs);
// - temporary path: the temporary folder (TMPDIR honoured) with a separator;
// - version: the kernel release, major.minor.build, with a platform id of its own;
// - memory: /proc/meminfo, in use = total less available.
class LinuxGeneralQueries : public GeneralQueries
{
public:
    QString userName() override;
    QString computerName() override;
    QString windowsDirectory() override;
    QString systemDirectory() override;
    QString tempPath() override;
    OsVersionInfo version() override;
    QString distribution() override; // from os-release
    MemoryStatus memoryStatus() override;

    // The readings from their texts, for the rules' own sake.
    static OsVersionInfo versionFromRelease(const QByteArray &release);
    // PRETTY_NAME of an os-release file, else NAME; shell quoting undone.
    static QString distributionFromOsRelease(const QByteArray &osRelease);
    static MemoryStatus memoryFromMeminfo(const QByteArray &meminfo);
};

class SystemClock : public LocalClock
{
public:
    SystemTime localTime() override;
};
