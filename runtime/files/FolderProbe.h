#pragma once

#include <QString>

// Answers whether a folder can be opened and listed, without letting an
// unreachable network mount freeze the window: the check runs aside and is
// given up after `timeoutMs`. A folder whose earlier check has not come back
// yet is answered "no" at once, so a dead mount costs one waiting thread.
namespace FolderProbe {

inline constexpr int DefaultTimeoutMs = 2000;

bool canOpen(const QString &folder, int timeoutMs = DefaultTimeoutMs);

} // namespace FolderProbe
