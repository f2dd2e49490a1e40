#include "SystemServices.h"

#include "DeviceTree.h"
#include "DisplayServerPointers.h"
#include "LinuxDisks.h"
#include "LinuxDisplay.h"
#include "LinuxSystem.h"
#include "SysfsDevices.h"

SystemServices::SystemServices() = default;
SystemServices::SystemServices(SystemServices &&) noexcept = default;
SystemServices &SystemServices::operator=(SystemServices &&) noexcept = default;
SystemServices::~SystemServices() = default;

SystemServices SystemServices::real()
{
    SystemServices services;
    services.general = std::make_unique<LinuxGeneralQueries>();
    services.clock = std::make_unique<SystemClock>();
    services.disks = std::make_unique<LinuxDiskQueries>();
    services.display = std::make_unique<LinuxDisplayQueries>();
    auto tree = std::make_unique<DeviceTree>();
    SysfsDevices::addTo(*tree);
    DisplayServerPointers::addToIfNoMouse(*tree, DisplayServerPointers::current());
    services.registry = std::move(tree);
    return services;
}
