#pragma once

#include "CoverCatalogue.h"
#include "MainWindowHooks.h"

#include <QMainWindow>

#include <array>
#include <memory>

class CheckBox;
class CoverSet;
class CoverSetView;
class DirListBox;
class DriveListBox;
class FileListBox;
class ImageBrowser;
class ImageControl;
class MoreTab;
class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolBar;
class SSTab;
class SlotLoader;
class SlotPictures;
class AlbumMenu;

// The main window: builds the controls at their places and hands each
// concern to the subsystem that owns it through the hooks.
class frmcovercreator : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmcovercreator(MainWindowHooks hooks = {}, QWidget *parent = nullptr);
    ~frmcovercreator() override;

    // Runs the start-up sequence and shows the window.
    void Form_Load();

    // Controls, by their names.
    SSTab *SSTab1() const { return m_tabs; }
    CheckBox *Check(int number) const;           // 1..8
    CheckBox *checkFor(CoverKind kind) const;
    ImageControl *slotFor(CoverKind kind) const;
    ImageControl *Image20() const { return m_scanSlot; }
    QLineEdit *Text1() const { return m_text1; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    DriveListBox *drvSelect() const { return m_drives; }
    DirListBox *dirSelect() const { return m_dirs; }
    FileListBox *fileSelect() const { return m_files; }
    QToolBar *Toolbar1() const { return m_toolbar; }
    QTimer *Timer1() const { return m_timer1; }
    QTimer *Timer2() const { return m_timer2; }
    QAction *menuItem(const QString &name) const;
    ImageBrowser *browser() const { return m_browser; }
    SlotPictures *slotPictures() const { return m_slotPictures; }
    MoreTab *moreTab() const { return m_moreTab; }
    // Reads picture files into the slots off the window's thread.
    SlotLoader *slotLoader() const { return m_slotLoader; }
    // File > Open Album Folder... and Read Disc...; none when the album
    // subsystem is not part of this build.
    AlbumMenu *albumMenu() const;

    // The document the window shows: pictures, fit modes, ticks, open tab.
    CoverSet &coverSet() const { return *m_coverSet; }
    const MainWindowHooks &hooks() const { return m_hooks; }

    bool InTray() const { return m_inTray; }
    void setInTray(bool inTray) { m_inTray = inTray; }

    // The client area's fixed size, menu bar included.
    QSize fixedClientSize() const;

    // Command handlers.
    void Toolbar1_ButtonClick(int index);
    void Print_Click();
    void A_Click();
    void exit_Click();
    void contents_Click();
    void systeminformation_Click();
    void reportabug_Click();
    void visitwebsite_Click();
    void about_Click();
    void Form_Resize();

    // Enables or disables the toolbar and the menus together (during a load).
    void setCommandsEnabled(bool enabled);

signals:
    // Raised by cmdPrint's click, whether by the user or in code.
    void printRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void buildEditMenu();
    void buildToolbar(QWidget *client);
    void buildBrowser(QWidget *client);
    void buildTabs(QWidget *client);
    void buildPrintOptions(QWidget *client);
    void setFocusOrder();
    void Form_Unload();
    void showModal(const std::function<void(frmcovercreator &)> &hook);

    MainWindowHooks m_hooks;
    std::unique_ptr<CoverSet> m_coverSet;
    std::unique_ptr<CoverSetView> m_coverSetView; // after the set: goes before it
    SSTab *m_tabs = nullptr;
    std::array<ImageControl *, CoverCatalogue::KindCount> m_slots{};
    std::array<CheckBox *, CoverCatalogue::KindCount> m_checks{};
    ImageControl *m_scanSlot = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    DriveListBox *m_drives = nullptr;
    DirListBox *m_dirs = nullptr;
    FileListBox *m_files = nullptr;
    QToolBar *m_toolbar = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    ImageBrowser *m_browser = nullptr;
    SlotPictures *m_slotPictures = nullptr;
    MoreTab *m_moreTab = nullptr;
    SlotLoader *m_slotLoader = nullptr;
    bool m_inTray = false;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_enforcingSize = false;
};
