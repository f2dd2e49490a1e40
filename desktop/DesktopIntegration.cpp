#include "DesktopIntegration.h"

#include "App.h"
#include "HelpViewer.h"
#include "MainWindowHooks.h"
#include "MakerContact.h"
#include "MsgBox.h"
#include "TrayIcon.h"
#include "TrayParking.h"
#include "WindowPlacement.h"
#include "frmcovercreator.h"

#include <QUrl>

const QString DesktopIntegration::BugReportSubject = QStringLiteral("Kovra 2 Bug Report (Version 2.0.0 8-9-3 Release)");

DesktopIntegration::DesktopIntegration(frmcovercreator &window, Options options)
    : QObject(&window)
    , m_window(window)
    , m_links(std::move(options.openUrl))
    , m_supportEmail(options.supportEmail.isEmpty() ? QString::fromUtf8(MakerContact::SupportEmail) : options.supportEmail)
    , m_website(options.website.isEmpty() ? QString::fromUtf8(MakerContact::Website) : options.website)
{
    setObjectName(QStringLiteral("DesktopIntegration"));
    std::unique_ptr<TrayIcon> icon = options.makeTrayIcon ? options.makeTrayIcon() : std::make_unique<SystemTrayIcon>();
    m_parking = new TrayParking(window, std::move(icon), this);
    // A web link on a help page is opened as Visit Website opens the site.
    m_help = new HelpViewer([this](const QUrl &link) {
        m_links.OpenWebsite(link.toString(), DesktopLinks::SW_SHOWNORMAL);
    }, this);
}

DesktopIntegration::~DesktopIntegration() = default;

DesktopIntegration &DesktopIntegration::of(frmcovercreator &window, const Options &options)
{
    auto *existing = window.findChild<DesktopIntegration *>(QStringLiteral("DesktopIntegration"), Qt::FindDirectChildrenOnly);
    return existing ? *existing : *new DesktopIntegration(window, options);
}

void DesktopIntegration::fillHooks(MainWindowHooks &hooks, Options options)
{
    auto shared = std::make_shared<const Options>(std::move(options));
    hooks.openHelpContents = [shared](frmcovercreator &w) { of(w, *shared).openHelpContents(); };
    hooks.closeHelp = [shared](frmcovercreator &w) { of(w, *shared).closeHelp(); };
    hooks.reportBug = [shared](frmcovercreator &w) { of(w, *shared).reportBug(); };
    hooks.visitWebsite = [shared](frmcovercreator &w) { of(w, *shared).visitWebsite(); };
    hooks.showProgramInTray = [shared](frmcovercreator &w) { return of(w, *shared).showProgramInTray(); };
    hooks.bringToFront = [shared](frmcovercreator &w) { of(w, *shared).bringToFront(); };
}

void DesktopIntegration::openHelpContents()
{
    m_help->WinHelp(&m_window, App::HelpFile(), HelpViewer::HELP_FINDER, 0);
}

void DesktopIntegration::closeHelp()
{
    m_help->WinHelp(&m_window, App::HelpFile(), HelpViewer::HELP_QUIT, 0);
}

void DesktopIntegration::reportBug()
{
    if (m_links.OpenEmail(m_supportEmail, BugReportSubject, QString()) > 32)
        return;
    // Without a mail program the click would do nothing visible: give the
    // user the address and subject to copy into whatever they write with.
    MsgBox::show(&m_window,
                 QStringLiteral("No mail program could be started. Please write to %1 with the subject \"%2\".")
                     .arg(m_supportEmail, BugReportSubject),
                 MsgBox::OKOnly | MsgBox::Information, App::Title());
}

void DesktopIntegration::visitWebsite()
{
    m_links.OpenWebsite(m_website, DesktopLinks::SW_SHOWNORMAL);
}

bool DesktopIntegration::showProgramInTray()
{
    return m_parking->ShowProgramInTray();
}

void DesktopIntegration::bringToFront()
{
    WindowPlacement::BringToFront(&m_window);
}
