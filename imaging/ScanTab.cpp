#include "ScanTab.h"

#include "App.h"
#include "CommonDialog.h"
#include "DirListBox.h"
#include "ImageControl.h"
#include "MsgBox.h"
#include "PictureBox.h"
#include "PictureLoader.h"
#include "SavePicture.h"
#include "ScanFile.h"
#include "Screen.h"
#include "Twain.h"
#include "Twips.h"
#include "cGdiPlus.h"
#include "frmcovercreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

namespace {

constexpr int JpegQuality = 85;

QPushButton *button(QWidget *page, const char *name, const char *caption, const char *tip, int left)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), page);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(tip));
    b->setGeometry(Twips::rect(left, 4260, 1215, 495));
    return b;
}

} // namespace

ScanTab::ScanTab(frmcovercreator &window, QWidget *page)
    : QObject(page)
    , m_window(window)
    , m_image20(window.Image20())
{
    m_cmdSource = button(page, "cmdSource", "Source", "Select Scanner Source", 840);
    m_cmdAquire = button(page, "cmdAquire", "Aquire", "Aquire Image", 2280);
    m_cmdSave = button(page, "cmdSave", "Save", "Save Image", 3720);
    m_picture3 = new PictureBox(page);
    m_picture3->setObjectName(QStringLiteral("Picture3"));
    m_picture3->setGeometry(Twips::rect(5160, 4260, 375, 495));
    m_picture3->setAccessibleName(QStringLiteral("Picture being saved"));
    m_cdl = new CommonDialog(&window);
    m_cdl->setWillSave([this](const QString &name) { return willSave(name); });

    // The tab's buttons follow the window's own controls in the focus order.
    QWidget::setTabOrder(window.cmdPrint(), m_cmdSource);
    QWidget::setTabOrder(m_cmdSource, m_cmdAquire);
    QWidget::setTabOrder(m_cmdAquire, m_cmdSave);

    connect(m_cmdSource, &QPushButton::clicked, this, &ScanTab::cmdSource_Click);
    connect(m_cmdAquire, &QPushButton::clicked, this, &ScanTab::cmdAquire_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &ScanTab::cmdSave_Click);
}

void ScanTab::cmdSource_Click()
{
    TWAIN_SelectImageSource(&m_window);
}

void ScanTab::cmdAquire_Click()
{
    // The scan passes through a folder of the user's own, made for this scan
    // and removed with it: never a file in a folder others may write.
    const ScanFile::PrivateFolder folder;
    const QString path = folder.filePath(QStringLiteral("temp.bmp"));
    if (!folder.isValid() || TWAIN_AcquireToFilename(&m_window, path) != 0) {
        MsgBox::show(&m_window, QStringLiteral("Unable to aquire image!"), MsgBox::OKOnly | MsgBox::Critical,
                     QStringLiteral("Unable to aquire image!"));
        return;
    }
    // A file the scanner wrote but nobody can read is a failed scan too; the
    // earlier picture stays and the temporary file goes either way.
    const Picture picture = LoadPicture(path);
    QFile::remove(path);
    if (picture.isNull()) {
        MsgBox::show(&m_window, QStringLiteral("Unable to aquire image!"), MsgBox::OKOnly | MsgBox::Critical,
                     QStringLiteral("Unable to aquire image!"));
        return;
    }
    m_image20->setPicture(picture);
}

bool ScanTab::willSave(const QString &name) const
{
    if (m_picture3->picture().isNull())
        return false;
    if (name.right(3) == QLatin1String("BMP"))
        return true;
    return m_gdip && m_gdip->EncoderIndex(QStringLiteral("*.") + cGdiPlus::FileExtension(name)) >= 0;
}

QString ScanTab::whyNotSaved(const QString &name) const
{
    if (m_picture3->picture().isNull())
        return QStringLiteral("There is no scanned picture to save yet.");
    if (!m_gdip && name.right(3) != QLatin1String("BMP"))
        return QStringLiteral("The image exporter is not running; only .BMP files can be saved now.");
    if (!willSave(name)) {
        const QString suffix = QFileInfo(name).suffix();
        return (suffix.isEmpty() ? QStringLiteral("A picture cannot be saved without an extension")
                                 : QStringLiteral("A picture cannot be saved as a .%1 file").arg(suffix))
               + QStringLiteral("; choose BMP, GIF, JPG, PNG or TIF.");
    }
    const QFileInfo file(name);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("You may not write to the folder %1.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (file.exists() && !file.isFile())
        return QStringLiteral("%1 is a folder, not a file.").arg(file.fileName());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 is read-only.").arg(file.fileName());
    return QStringLiteral("The file could not be written; the disk may be full.");
}

void ScanTab::fileNotSaved(const QString &why)
{
    // The reason goes beneath the message, so that the user can put it right.
    const QString text = why.isEmpty() ? QStringLiteral("File Not Saved") : QStringLiteral("File Not Saved\n\n") + why;
    MsgBox::show(&m_window, text, MsgBox::OKOnly | MsgBox::Critical, QStringLiteral("Unable to save file."));
}

void ScanTab::cmdSave_Click()
{
    m_picture3->setPicture(m_image20->picture());

    m_cdl->CancelError = true;
    m_cdl->FileName.clear();
    // The picture goes where the user was browsing, not where the program was started.
    m_cdl->InitDir = m_window.dirSelect()->Path();
    m_cdl->Filter = QStringLiteral("BMP|*.BMP|GIF|*.GIF|JPG|*.JPG|PNG|*.PNG|TIF|*.TIF");
    m_cdl->FilterIndex = 1;
    if (!m_cdl->ShowSave())
        return fileNotSaved();
    const QString name = m_cdl->FileName;

    // A large picture takes seconds to encode; the pointer says so.
    const int pointer = Screen::MousePointer();
    Screen::setMousePointer(Screen::Hourglass);
    bool saved = false;
    if (name.right(3) == QLatin1String("BMP"))
        saved = SavePicture(m_picture3->picture(), name);
    else
        saved = m_gdip && m_gdip->PictureBoxToFile(*m_picture3, name, JpegQuality);
    Screen::setMousePointer(pointer);
    if (!saved)
        return fileNotSaved(whyNotSaved(name));
    MsgBox::show(&m_window, QStringLiteral("File Saved"), MsgBox::OKOnly | MsgBox::Information,
                 QStringLiteral("Sucessfully saved file."));
}
