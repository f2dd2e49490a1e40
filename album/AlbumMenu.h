#pragma once

#include "AlbumInfo.h"
#include "DiscId.h"
#include "MusicBrainzRelease.h"
#include "OnlineSettings.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AlbumFolderJob;
class CoverSet;
class MusicBrainzClient;
class QAction;
class QMenu;
class QProgressDialog;
class QWidget;

// The window's ways to fill the cover set from music: File > "Open Album
// Folder...", a folder dropped on the window, and File > "Read Disc...".
// Reading and looking up run off the window's thread behind a progress
// dialog whose Cancel stops them; whatever fails says so once and leaves
// the set as it was. Nothing goes online unless the user chose Read Disc.
class AlbumMenu : public QObject
{
    Q_OBJECT
public:
    AlbumMenu(QWidget &window, CoverSet &set, QMenu *fileMenu);
    ~AlbumMenu() override;

    // Starts reading the folder (or CUE sheet); false while a read or a lookup runs.
    bool openFolder(const QString &folder);
    // Starts reading the disc in the drive; false while something runs.
    bool readDisc();
    bool isBusy() const;

    QAction *openFolderAction() const { return m_openFolder; }
    QAction *readDiscAction() const { return m_readDisc; }

    // What asks the user, replaced by tests. chooseDisc: a disc number, 0 for
    // all, nullopt for Cancel. chooseRelease: an index, nullopt for Cancel.
    std::function<void(const QString &)> tell;
    std::function<std::optional<int>(const AlbumInfo &)> chooseDisc;
    std::function<std::optional<int>(const QList<MusicBrainzRelease> &)> chooseRelease;
    std::function<QString()> chooseFolder;
    // Reads the drive; tests give a table of contents of their own.
    std::function<QFuture<DiscToc>()> readDrive;
    // The services' settings, read from kovra2.ini when the lookup starts.
    std::function<OnlineSettings()> onlineSettings;

signals:
    // After each fill, read or lookup ends, filled or not.
    void done(bool filled);

private:
    void pickFolder();
    void folderRead(const struct AlbumRead &result);
    void discRead(const DiscToc &toc);
    void releasesFound(const QList<MusicBrainzRelease> &releases);
    void albumFetched(const AlbumInfo &album);
    void lookupFailed(const QString &message);
    bool fill(const AlbumInfo &album, bool askDisc);
    void showProgress(const QString &label, int maximum, const std::function<void()> &onCancel);
    void endProgress();
    void finish(bool filled);

    QWidget &m_window;
    CoverSet &m_set;
    QAction *m_openFolder = nullptr;
    QAction *m_readDisc = nullptr;
    std::unique_ptr<AlbumFolderJob> m_job;
    std::unique_ptr<MusicBrainzClient> m_client;
    QPointer<QProgressDialog> m_progress;
    bool m_busy = false;
    int m_run = 0; // counts the ends, so a late answer of one that was cancelled is ignored
};
