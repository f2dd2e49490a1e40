#pragma once

#include <QString>

// Tells whether a folder's entries may have changed since it was last read,
// from the folder's own times, so that the ten-second refreshes of an
// unchanged folder of thousands of files cost one stat, not a re-read.
class FolderStamp
{
public:
    // Taken just before the folder is read.
    void take(const QString &path);
    void clear() { m_valid = false; }
    // True only when nothing can have changed: same folder, same times, and
    // its modification time was already well in the past when the stamp was
    // taken (a change within the file system's clock tick of the read would
    // not show in it).
    bool unchanged(const QString &path) const;

private:
    bool m_valid = false;
    quint64 m_dev = 0;
    quint64 m_ino = 0;
    qint64 m_mtimeNs = 0;
    qint64 m_ctimeNs = 0;
    qint64 m_takenNs = 0;
};
