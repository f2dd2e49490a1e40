#pragma once

#include <memory>

class DiskQueries;
class DisplayQueries;
class GeneralQueries;
class LocalClock;
class RegistryHive;

// The operating-system services the system information window reads.
struct SystemServices
{
    SystemServices();
    SystemServices(SystemServices &&) noexcept;
    SystemServices &operator=(SystemServices &&) noexcept;
    ~SystemServices();

    std::unique_ptr<GeneralQueries> general;
    std::unique_ptr<LocalClock> clock;
    std::unique_ptr<DiskQueries> disks;
    std::unique_ptr<DisplayQueries> display;
    std::unique_ptr<RegistryHive> registry;

    // This machine's, read afresh: the device tree is built from sysfs now.
    static SystemServices real();
};
