#pragma once

#include <QString>

namespace Sysfs {

// A sysfs attribute as text, without its trailing newline; empty when it cannot be read.
QString readText(const QString &path);

} // namespace Sysfs
