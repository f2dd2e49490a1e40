#pragma once

#include "AlbumInfo.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// The outcome of reading an album folder.
struct AlbumRead
{
    bool ok = false;
    bool cancelled = false;
    QString error;   // why nothing came of it, for the user; empty when ok
    AlbumInfo album;
};

Q_DECLARE_METATYPE(AlbumRead)

// Reads an album from a folder of audio files: their tags and embedded
// pictures, or the folder's picture files (cover, folder, front, back) when
// none is embedded. A CUE sheet in the folder gives the tracks instead when
// the folder holds a single audio file (an album ripped to one file) or only
// untagged ones.
// The folder's own files are read, and those of disc subfolders ("CD1",
// "Disc 2", ...), whose number stands for the disc when the tags give none;
// nothing deeper, and no folder twice however links point.
namespace AlbumFolderReader {

// Called with files looked at so far and all there are; may come from the
// worker thread.
using Progress = std::function<void(int done, int total)>;

// Reads `folder` on the calling thread. `cancel`, when given, is looked at
// between files; a cancelled read gives cancelled true and no album.
AlbumRead read(const QString &folder, const Progress &progress = {}, const std::atomic_bool *cancel = nullptr);

// Reads one CUE sheet (and its audio file's length for the last track).
AlbumRead readCue(const QString &cuePath);

} // namespace AlbumFolderReader

// A read on a worker thread, for a window: progress and the end as signals
// on the thread the job lives in; cancel() stops it between two files.
class AlbumFolderJob : public QObject
{
    Q_OBJECT
public:
    explicit AlbumFolderJob(QObject *parent = nullptr);
    ~AlbumFolderJob() override;

    // Starts reading `folder` (a .cue file is read as a sheet); false while a read runs.
    bool start(const QString &folder);
    void cancel();
    bool isRunning() const;

signals:
    void progress(int done, int total);
    void finished(const AlbumRead &result);

private:
    std::shared_ptr<std::atomic_bool> m_cancel;
    QFuture<void> m_future;
};
