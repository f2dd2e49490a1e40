#pragma once

#include "DesktopLinks.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class HelpViewer;
class TrayIcon;
class TrayParking;
class frmcovercreator;
struct MainWindowHooks;

// What the main window asks of the desktop: the tray, bringing the window to
// the front, the help window, the bug-report mail and the web site. One per
// main window, living as its child.
class DesktopIntegration : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Empty: the desktop's notification area.
        std::function<std::unique_ptr<TrayIcon>()> makeTrayIcon;
        // Empty: QDesktopServices.
        DesktopLinks::Opener openUrl;
        // Empty: the build settings.
        QString supportEmail;
        QString website;
    };

    static const QString BugReportSubject;

    DesktopIntegration(frmcovercreator &window, Options options);
    ~DesktopIntegration() override;

    // The integration of a window, made on first use.
    static DesktopIntegration &of(frmcovercreator &window, const Options &options);
    // Fills the main window's desktop hooks.
    static void fillHooks(MainWindowHooks &hooks, Options options = {});

    void openHelpContents();
    void closeHelp();
    void reportBug();
    void visitWebsite();
    bool showProgramInTray();
    void bringToFront();

    TrayParking &parking() const { return *m_parking; }
    HelpViewer &help() const { return *m_help; }
    DesktopLinks &links() { return m_links; }
    QString supportEmail() const { return m_supportEmail; }
    QString website() const { return m_website; }

private:
    frmcovercreator &m_window;
    DesktopLinks m_links;
    QString m_supportEmail;
    QString m_website;
    TrayParking *m_parking;
    HelpViewer *m_help;
};
