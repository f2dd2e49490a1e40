#pragma once

#include "CoverSetContents.h"

#include <QFuture>
#include <QImage>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

// This run's copy of unsaved work, kept so that a crash loses nothing: one
// file per running program in $XDG_STATE_HOME/kovra2/recovery/ (default
// ~/.local/state), named by the process id, beside a lock the program holds
// while it runs. A copy whose lock nobody holds any more was left by a
// program that ended without tidying up; that is what is offered back.
class RecoveryCopy
{
public:
    // The folder; a test points XDG_STATE_HOME elsewhere.
    static QString folder();

    RecoveryCopy();
    ~RecoveryCopy(); // waits for a write under way; the copy itself stays

    QString path() const;

    // Writes the copy atomically on a worker thread: pictures can be large,
    // and typing must not wait for the disk. False when a write is still
    // under way (the caller tries again later) or the lock cannot be had.
    // `pixels`: pictures held as pixels, by kind key, with their names;
    // encoded as PNG on the worker too, as a save would store them.
    struct PixelPicture
    {
        QImage image;
        QString name;
    };
    bool writeInBackground(const CoverSetContents &contents, const QMap<QString, PixelPicture> &pixels = {});
    bool isWriting() const;
    void waitForWrite();
    // After a save or a normal exit: nothing is left to recover.
    void remove();

    // A copy left by an earlier run, its lock now held by this program
    // until it is taken or dropped.
    struct Orphan
    {
        QString path;
        std::shared_ptr<QLockFile> lock;
    };
    // The newest copy no running program holds, if any.
    static std::optional<Orphan> findOrphan();
    // Makes an orphan this run's own copy (it is still unsaved work).
    bool adopt(Orphan &orphan);
    static void drop(Orphan &orphan);

private:
    bool lock();

    int m_pid;
    std::unique_ptr<QLockFile> m_lock;
    QFuture<bool> m_write;
};
