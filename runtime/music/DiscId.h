#pragma once

#include <QFuture>
#include <QList>
#include <QString>

// A disc's table of contents and the disc ID the MusicBrainz database knows
// it by, from the drive or from given numbers.
struct DiscToc
{
    bool ok = false;
    QString error;       // for the user: no drive, no disc
    QString detail;      // the library's own words
    QString id;          // "49HHV7Eb8UKF3aQiNmu1GR8vKTY-"
    int firstTrack = 0;
    int lastTrack = 0;
    int leadOut = 0;     // in sectors, 75 a second
    QList<int> offsets;  // each track's first sector, first track first

    // Each track's length from the table, in ms.
    QList<qint64> trackLengthsMs() const;
};

namespace DiscIdReader {

// Reads the table of contents of the disc in `device` (the system's default
// drive when empty). Only the table is read, not the catalogue numbers. It
// waits for the drive to spin up, which takes seconds: a window calls
// readDriveLater.
DiscToc readDrive(const QString &device = QString());

// readDrive on a worker thread, for a QFutureWatcher.
QFuture<DiscToc> readDriveLater(const QString &device = QString());

// The same from a table of contents: sector offsets of tracks first..last and
// the lead-out.
DiscToc fromToc(int firstTrack, int lastTrack, int leadOut, const QList<int> &offsets);

} // namespace DiscIdReader
