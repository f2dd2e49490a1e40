#pragma once

#include "CoverSetContents.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The .kovra file: a ZIP laid out as OpenDocument files are. Its first entry,
// "mimetype", is stored uncompressed and holds the type, so that a file
// manager tells the type from the first bytes; "coverset.json" describes the
// set; "pictures/" holds each picture's original bytes, stored as they are.
// Reading trusts nothing in the file: names, sizes and types are checked
// before anything is inflated, and what cannot be used is skipped and named.
namespace CoverSetFile {

inline constexpr char MimeType[] = "application/x-kovra2-coverset";
inline constexpr char MimeTypeEntry[] = "mimetype";
inline constexpr char ManifestEntry[] = "coverset.json";
inline constexpr char PictureFolder[] = "pictures/";

// A description of a few covers is a few kilobytes; anything near this is
// not one of ours.
inline constexpr qint64 MaxManifestBytes = qint64(4) << 20;
// All the pictures of one set together.
inline constexpr qint64 MaxTotalPictureBytes = qint64(1) << 30;
// Longest kind key and original name taken from a file.
inline constexpr int MaxKindKeyLength = 64;
inline constexpr int MaxOriginalNameLength = 4096;

struct Saved
{
    // Empty: the file now holds the set. Else why not, and the old file is
    // kept; worded to follow the file's name: "it could not be saved (No
    // space left on device)".
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Something in the file that was left out: `item` names it ("the Front
// picture “front.jpg”", "entry “../x”"), `reason` says why.
struct Skipped
{
    QString item;
    QString reason;
    QString text() const { return item + QStringLiteral(": ") + reason; }
};

struct Opened
{
    CoverSetContents contents; // what could be used
    QList<Skipped> skipped;    // what could not, each named
    // Empty: `contents` is the set. Else why nothing is usable, worded to
    // follow the file's name: "it is not a Kovra 2 cover set", "it was made
    // by a newer Kovra 2 (...)".
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Writes the set in one step: the old file stays as it was until the new
// one is complete on disk.
Saved write(const QString &path, const CoverSetContents &contents);

Opened read(const QString &path);
// The same for a file's bytes already in memory.
Opened readData(const QByteArray &data);

// The entry a kind's picture is stored under: "pictures/Front.jpg". Derived
// from the kind key and the picture's format only.
QString pictureEntryName(const QString &kind, const QByteArray &format);

// Whether a name found in a file may be taken as an entry name at all: no
// absolute path, no "..", no backslash, no empty or control characters.
bool isSafeEntryName(const QString &name);

} // namespace CoverSetFile
