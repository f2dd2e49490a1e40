#pragma once

#include <QString>

// Where kovra2.ini is read from and written to. Every part of the program
// that keeps a setting asks here, so that the file's place is decided once.
namespace SettingsLocation {

// The file the settings are read from at start.
QString readPath();

// The file the settings are written to.
QString writePath();

} // namespace SettingsLocation
