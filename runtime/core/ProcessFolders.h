#pragma once

#include <QByteArray>
#include <QString>

// Private working folders named after the process that made them
// (BASE/PREFIX-PID-XXXXXX), so that the folders of a copy that was killed
// can be told from those of one still running, and removed at the next start.
namespace ProcessFolders {

// A template for mkdtemp or QTemporaryDir: BASE/PREFIX-PID-XXXXXX.
QByteArray templateFor(const QString &base, const char *prefix);

// Removes this user's BASE/PREFIX-PID-* folders whose process is gone, and
// what they hold; a link, another user's folder or a running process's is
// left. Returns how many went.
int removeLeftovers(const QString &base, const char *prefix);

} // namespace ProcessFolders
