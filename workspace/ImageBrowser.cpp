#include "ImageBrowser.h"

#include "MoreTab.h"

#include "BusyWindow.h"
#include "CoverSet.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "ImageControl.h"
#include "PictureLoader.h"
#include "SSTab.h"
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
    m_loader = loader ? std::move(loader) : Loader([](const QString &file, const QSize &cover, PictureCodec::Refusal *why) {
        return LoadPicture(file, cover, why);
    });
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
    const BusyWindow busy(m_window);

    FileListBox *files = m_window.fileSelect();
    for (int i = 0; i < files->ListCount(); ++i) {
        if (!files->Selected(i))
            continue;
        const QString path = FullPath(files->Path(), files->List(i));
        const std::optional<CoverKind> kind = m_window.coverSet().activeKind();
        const bool more = !kind && m_window.coverSet().isMoreActive() && !m_window.coverSet().moreKind().isEmpty();
        if (!kind && !more)
            continue; // the Scan tab takes nothing from the browser
        ImageControl *slot = more ? m_window.moreTab()->slot() : m_window.slotFor(*kind);
        // Decoded only as large as the slot shows it, on this screen.
        const QSize cover = slot->size() * slot->devicePixelRatioF();
        PictureCodec::Refusal why = PictureCodec::Refusal::None;
        const Picture picture = m_loader(path, cover, &why);
        if (!picture.isNull() && more)
            m_window.coverSet().putMorePicture(m_window.coverSet().moreKind(), picture, path);
        else if (!picture.isNull())
            m_window.coverSet().putPicture(*kind, picture, path); // one undo step per file loaded
        else // the slot stays as it was; the user is told why without a box to dismiss
            slot->showNotice(PictureCodec::refusalText(files->List(i), why == PictureCodec::Refusal::None
                                                                              ? PictureCodec::Refusal::Damaged
                                                                              : why));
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
