#pragma once

#include "PictureCodec.h"

#include <QObject>
#include <QString>

#include <functional>

class Picture;
class QSize;
class frmcovercreator;

// The drive, folder and file lists of the main window and what they do: the
// browser chain from drive to folder to files, loading a chosen file into the
// slot of the active tab, and the ten-second refreshes.
class ImageBrowser : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<Picture(const QString &file, const QSize &screenCover, PictureCodec::Refusal *why)>;

    // Connects itself to the window's lists and its Timer1 and Timer2.
    explicit ImageBrowser(frmcovercreator &window);

    void drvSelect_Change();
    void dirSelect_Change();
    void fileSelect_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    // The file's full path: exactly one separator between folder and name.
    static QString FullPath(const QString &folder, const QString &name);

    // What reads a picture file, on the slot loader's worker thread;
    // LoadPicture unless replaced (tests watch the load).
    void setLoader(Loader loader);

private:
    frmcovercreator &m_window;
};
