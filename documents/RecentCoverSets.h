#pragma once

#include <QString>
#include <QStringList>

// The cover sets opened or saved last, newest first, kept in kovra2.ini in a
// section of its own ("RECENT": File1=..., File8=...), so MAIN stays as the
// settings file writes it. Read when made; each change is written at once,
// as a second copy of the program may read the list next.
class RecentCoverSets
{
public:
    static constexpr const char *Section = "RECENT";
    static constexpr int MaxFiles = 8;

    RecentCoverSets(); // reads the file

    QStringList files() const { return m_files; }
    // Puts the file first (once; the oldest falls off past the eighth).
    void add(const QString &file);
    void remove(const QString &file);

private:
    bool write() const;

    QStringList m_files;
};
