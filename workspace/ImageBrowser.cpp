#include "ImageBrowser.h"

#include "MoreTab.h"

#include "CoverSet.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "ImageControl.h"
#include "PictureLoader.h"
#include "SSTab.h"
#include "SlotLoader.h"
#include "frmcovercreator.h"

#include <QTimer>

ImageBrowser::ImageBrowser(frmcovercreator &window)
    : QObject(&window)
    , m_window(window)
{
    setLoader({});
    connect(window.drvSelect(), &DriveListBox::Change, this, &ImageBrowser::drvSelect_Change);
    connect(window.dirSelect(), &DirListBox::Change, this, &ImageBrowser::dirSelect_Change);
    connect(window.fileSelect(), &FileListBox::Click, this, &ImageBrowser::fileSelect_Click);
    connect(window.Timer1(), &QTimer::timeout, this, &ImageBrowser::Timer1_Timer);
    connect(window.Timer2(), &QTimer::timeout, this, &ImageBrowser::Timer2_Timer);
}

void ImageBrowser::setLoader(Loader loader)
{
    if (!loader) {
        m_window.slotLoader()->setLoader({});
        return;
    }
    m_window.slotLoader()->setLoader(
        [loader = std::move(loader)](const QString &file, const QSize &cover, PictureCodec::Refusal *why,
                                     const std::atomic<bool> *) { return loader(file, cover, why); });
}

QString ImageBrowser::FullPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

void ImageBrowser::drvSelect_Change()
{
    DriveListBox *drives = m_window.drvSelect();
    DirListBox *dirs = m_window.dirSelect();
    FileListBox *files = m_window.fileSelect();
    // A drive that is gone or does not answer leaves both lists where they were.
    const bool ok = drives->isReady() && dirs->setPath(drives->Drive()) && files->setPath(dirs->Path());
    if (!ok) {
        dirs->Refresh();
        files->Refresh();
    }
}

void ImageBrowser::dirSelect_Change()
{
    DirListBox *dirs = m_window.dirSelect();
    FileListBox *files = m_window.fileSelect();
    if (!files->setPath(dirs->Path())) {
        // Gone between listing and opening: show the disk as it is, no message.
        dirs->Refresh();
    }
    files->Refresh();
    m_window.drvSelect()->follow(dirs->Path());
    m_window.update();
}

void ImageBrowser::fileSelect_Click()
{
    FileListBox *files = m_window.fileSelect();
    for (int i = 0; i < files->ListCount(); ++i) {
        if (!files->Selected(i))
            continue;
        const QString path = FullPath(files->Path(), files->List(i));
        const std::optional<CoverKind> kind = m_window.coverSet().activeKind();
        const bool more = !kind && m_window.coverSet().isMoreActive() && !m_window.coverSet().moreKind().isEmpty();
        if (!kind && !more)
            continue; // the Scan tab takes nothing from the browser
        // Read off the window's thread; the window answers meanwhile, and a
        // later click or arrow key abandons this load for the next.
        ImageControl *slot = more ? m_window.moreTab()->slot() : m_window.slotFor(*kind);
        const auto told = [slot](bool loaded, const QString &refusal) {
            if (!loaded) // the slot stays as it was; the user is told why without a box to dismiss
                slot->showNotice(refusal);
        };
        if (more)
            m_window.slotLoader()->loadMore(path, m_window.coverSet().moreKind(), slot, told);
        else
            m_window.slotLoader()->load(path, *kind, told);
    }
}

void ImageBrowser::Timer1_Timer()
{
    m_window.fileSelect()->Refresh();
}

void ImageBrowser::Timer2_Timer()
{
    m_window.dirSelect()->Refresh();
}
