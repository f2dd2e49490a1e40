#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class HelpWindow;
class QUrl;
class QWidget;

// Stands in for the system help viewer: opens a help file (the contents page
// of the HTML help) in a help window and closes that window again.
class HelpViewer : public QObject
{
    Q_OBJECT
public:
    static constexpr int HELP_QUIT = 2;
    static constexpr int HELP_FINDER = 11;

    explicit HelpViewer(std::function<void(const QUrl &)> openWebLink, QObject *parent = nullptr);
    ~HelpViewer() override;

    // HELP_FINDER opens the file's window at its contents page (or brings it
    // back there); HELP_QUIT closes the window opened for the file, if any.
    // False for a command this viewer does not know.
    bool WinHelp(QWidget *owner, const QString &helpFile, int command, int data);

    // The window open for a file, or null.
    HelpWindow *windowFor(const QString &helpFile) const;

private:
    std::function<void(const QUrl &)> m_openWebLink;
    std::map<QString, QPointer<HelpWindow>> m_windows;
};
