#pragma once

#include <QList>
#include <QString>

#include <utility>

class QDateTime;

// Profile (INI) files read and written as the classic private-profile calls do:
// "[section]" lines, then "key=value" lines. Sections and keys are matched
// without regard to case; the first matching section and, in it, the first
// matching key count. A value is the text after the first "=" exactly as it
// is stored, blanks included. Lines may end in LF or CRLF; the text is UTF-8.
namespace Profile {

// Copies the value of `key` in `section` of `file` into `buffer`: at most
// size - 1 characters, then a NUL. A missing file, section or key gives
// `defaultValue` (a null one counts as empty). The characters after the NUL
// keep what the buffer held. `size` is cut to the buffer's length. Returns the
// number of characters copied, the NUL not counted.
int GetPrivateProfileString(const QString &section, const QString &key, const QString &defaultValue,
                            QString &buffer, int size, const QString &file);

// The same value as a string of its own: what the call above copies into a
// buffer of `size`.
QString readString(const QString &section, const QString &key, const QString &defaultValue, const QString &file,
                   int size);

// Sets `key` in `section` of `file` to `value`: the key's first line is
// rewritten in place, a new key goes after the last line of its section, a new
// section at the end of the file; every other line is kept byte for byte. The
// file is created when missing. The new text is written beside the file and
// renamed over it, keeping its permissions, so the file is always either the
// old one or the new one. Returns false, leaving the file untouched, when it
// cannot be read or replaced, or when the names or the value would not fit on
// their line (a line break, a NUL, "=" in a key, "]" in a section) or could
// not be found again (a name led by U+FEFF).
bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &file);

// Sets several keys of one section as one write: read, change in order, and
// replace the file once, as the call above does for one key. An entry the
// call above would refuse is left out and the others are written; the result
// is true only when every entry is in the file.
// Each write holds a lock beside the file (FILE.lock) from the read to the
// rename, so that two programs writing at once both keep their keys.
bool WritePrivateProfileStrings(const QString &section, const QList<std::pair<QString, QString>> &entries,
                                const QString &file);

// Why the last write of the two calls above that could not replace the file
// failed (the lock, the file unreadable, the disk); empty after one that did.
QString LastWriteError();

// Removes the files a killed write left beside `file` (FILE.XXXXXX) that are
// older than `startedAt`, unless another writer holds the lock. Returns how
// many were removed.
int RemoveStaleWrites(const QString &file, const QDateTime &startedAt);

} // namespace Profile
