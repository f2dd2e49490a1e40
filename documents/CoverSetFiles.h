#pragma once

#include "MainWindowHooks.h"
#include "RecentCoverSets.h"
#include "RecoveryCopy.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QTimer;
class frmcovercreator;

// The window's cover set as a file: the File menu's "New Cover Set", "Open
// Cover Set...", "Save Cover Set", "Save Cover Set As..." and "Recent Cover
// Sets"; the caption; the question before unsaved changes are set aside;
// sets dropped on the window or named on the command line; and the recovery
// copy of unsaved work. The window only places the menu and asks it.
//
// Until a set has been opened or saved the window behaves as it always did:
// caption "Kovra 2", and closing asks nothing.
class CoverSetFiles : public QObject
{
    Q_OBJECT
public:
    // What asks the user for a file; tests put answers here.
    struct Dialogs
    {
        // (window, caption, folder or file to start from, filter) -> the chosen file, or empty.
        std::function<QString(QWidget *, const QString &, const QString &, const QString &)> openFile;
        std::function<QString(QWidget *, const QString &, const QString &, const QString &)> saveFile;
    };

    static constexpr int RecoveryDelayMs = 10000;

    CoverSetFiles(frmcovercreator &window, QMenu *fileMenu, Dialogs dialogs = {});
    ~CoverSetFiles() override;

    // Fills in the window's hooks: the menu, the start, the close question.
    // `startFiles` are the files named on the command line.
    static void wire(MainWindowHooks &hooks, const QStringList &startFiles = {}, Dialogs dialogs = {});
    // The one a window holds, if wired.
    static CoverSetFiles *of(const frmcovercreator &window);

    // The commands, as the menu runs them. False when nothing happened
    // (cancelled, or refused with a message).
    bool newSet();
    bool open();
    bool save();
    bool saveAs();
    bool openFile(const QString &path);
    bool saveTo(const QString &path);
    void openRecent(const QString &path);

    // Asks "Save changes to <name>?" when there are unsaved changes to an
    // opened or saved set. True when the window may go on (saved, or not
    // wanted); false for Cancel or a failed save.
    bool maySetAside();
    // Close: asks as above; on yes, the recovery copy goes.
    bool mayClose();

    // After start-up: takes drops of sets, offers a recovery copy a crashed
    // run left, then opens the files named on the command line.
    void afterLoad(const QStringList &startFiles);

    // Whether a file is a cover set: by its extension, or by its first bytes
    // when it was renamed without one.
    static bool isCoverSetFile(const QString &path);

    const RecentCoverSets &recent() const { return m_recent; }
    QMenu *recentMenu() const { return m_recentMenu; }
    RecoveryCopy &recovery() { return m_recovery; }
    QTimer *recoveryTimer() const { return m_recoveryTimer; }
    void setRecoveryDelay(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu(QMenu *fileMenu);
    void watchDrops();
    void updateCaption();
    void fillRecentMenu();
    void offerRecovery();
    void openFromOutside(const QStringList &files);
    bool loadPicture(const QString &path);
    void writeRecovery();
    void changed();
    QString startFolder() const;
    static QString dropped(const QEvent *event);

    frmcovercreator &m_window;
    Dialogs m_dialogs;
    RecentCoverSets m_recent;
    RecoveryCopy m_recovery;
    QMenu *m_recentMenu = nullptr;
    QTimer *m_recoveryTimer = nullptr;
    bool m_named = false; // a set has been opened or saved in this run
    bool m_watchingDrops = false;
};
