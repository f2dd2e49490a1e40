#pragma once

#include <QByteArray>
#include <QString>

// The scan's temporary bitmap lives in a folder nobody else may enter, made
// fresh for each scan, so that no file or link planted by someone (or left
// over) is ever written through, read or deleted in its place.
namespace ScanFile {

// A new folder of mode 0700 under $XDG_RUNTIME_DIR when that is the user's
// own private folder, else under the temporary folder. Removed, with the
// files in it, when the object goes.
class PrivateFolder
{
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

private:
    QString m_path;
};

// Where the private folders are made: $XDG_RUNTIME_DIR when it is an
// absolute path to a folder of this user's with no access for others,
// otherwise the temporary folder.
QString baseFolder();

// The scan folders' names start PREFIX-PID-; at start, those of a copy that is gone are removed.
inline constexpr const char *LeftoverPrefix = "kovra2-scan";

enum class Result { Written, Exists, Failed };

// Creates `path` and writes `bytes` into it (mode 0600). Fails, touching
// nothing, when anything of that name exists already, a symbolic link
// included: the file is never opened through a link.
Result writeNew(const QString &path, const QByteArray &bytes);

} // namespace ScanFile
