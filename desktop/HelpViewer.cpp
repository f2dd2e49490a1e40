#include "HelpViewer.h"

#include "HelpWindow.h"

#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

QString key(const QString &helpFile)
{
    return QFileInfo(helpFile).absoluteFilePath();
}

} // namespace

HelpViewer::HelpViewer(std::function<void(const QUrl &)> openWebLink, QObject *parent)
    : QObject(parent)
    , m_openWebLink(std::move(openWebLink))
{
}

HelpViewer::~HelpViewer()
{
    // The help windows belong to the viewer, not to the window that asked for them.
    for (auto &[file, window] : m_windows)
        delete window.data();
}

HelpWindow *HelpViewer::windowFor(const QString &helpFile) const
{
    const auto found = m_windows.find(key(helpFile));
    return found == m_windows.end() ? nullptr : found->second.data();
}

bool HelpViewer::WinHelp(QWidget *owner, const QString &helpFile, int command, int)
{
    switch (command) {
    case HELP_FINDER: {
        HelpWindow *window = windowFor(helpFile);
        if (!window) {
            window = new HelpWindow(helpFile, m_openWebLink);
            window->setAttribute(Qt::WA_DeleteOnClose);
            if (owner && owner->isVisible()) {
                QRect placed(QPoint(), window->size());
                placed.moveCenter(owner->window()->frameGeometry().center());
                window->move(placed.topLeft());
            }
            m_windows[key(helpFile)] = window;
        }
        window->showContents();
        window->show();
        window->raise();
        window->activateWindow();
        return true;
    }
    case HELP_QUIT: {
        // Deleted at once: the program ends right after this call at unload,
        // before any deferred deletion would run.
        if (HelpWindow *window = windowFor(helpFile)) {
            window->close();
            delete window;
        }
        m_windows.erase(key(helpFile));
        return true;
    }
    default:
        return false;
    }
}
