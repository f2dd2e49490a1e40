#include "TrayParking.h"

#include "TrayIcon.h"
#include "frmcovercreator.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>

namespace {

const QString TrayTip = QStringLiteral("Kovra 2");

qint64 monotonicMsecs()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}

} // namespace

TrayParking::TrayParking(frmcovercreator &window, std::unique_ptr<TrayIcon> icon, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_icon(std::move(icon))
    , m_hostCheck(new QTimer(this))
{
    setObjectName(QStringLiteral("TrayParking"));
    m_hostCheck->setInterval(HostCheckInterval);
    connect(m_hostCheck, &QTimer::timeout, this, &TrayParking::checkTrayHost);
    connect(m_icon.get(), &TrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        trayicon_Activated(reason, monotonicMsecs());
    });
}

TrayParking::~TrayParking() = default;

bool TrayParking::ShowProgramInTray()
{
    m_lastClickAt = -1;
    const bool up = m_icon->add(m_window.windowIcon(), TrayTip);
    if (up)
        m_hostCheck->start();
    return up;
}

void TrayParking::RemoveProgramFromTray()
{
    m_icon->remove();
}

void TrayParking::NoSysIcon(bool)
{
    m_hostCheck->stop();
    m_window.show();
    // Showing a window raises no resize in Qt when its size has not changed;
    // the resize handler's bring-to-front step relies on that resize while
    // the window is still minimised and InTray still true, so raise it here.
    if (m_window.isMinimized() && m_window.InTray())
        m_window.Form_Resize();
    m_window.setWindowState(Qt::WindowNoState);
    RemoveProgramFromTray();
    m_window.setInTray(false);
}

void TrayParking::trayicon_Activated(QSystemTrayIcon::ActivationReason reason, qint64 atMsecs)
{
    // Only a parked window comes back; a late event after the restore finds
    // no icon and does nothing.
    if (!m_window.InTray() || !m_icon->isShown())
        return;
    bool doubleClick = false;
    if (reason != QSystemTrayIcon::Trigger) {
        // Any other action in between ends a pair of left clicks.
        m_lastClickAt = -1;
        doubleClick = reason == QSystemTrayIcon::DoubleClick;
    } else {
        // StatusNotifier hosts (the usual Linux panels) report each left click
        // as an activation and never a double-click; two left clicks within
        // the desktop's double-click time are one.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        doubleClick = m_lastClickAt >= 0 && atMsecs - m_lastClickAt <= interval;
        m_lastClickAt = doubleClick ? -1 : atMsecs;
    }
    // The right button, the middle button and single clicks do nothing.
    if (doubleClick)
        NoSysIcon(true);
}

void TrayParking::checkTrayHost()
{
    if (!m_window.InTray()) {
        m_hostCheck->stop();
        return;
    }
    if (m_icon->isShown())
        return;
    // Hidden without an icon the window could never come back, and its
    // settings would be lost with it.
    m_hostCheck->stop();
    RemoveProgramFromTray();
    m_window.setInTray(false);
    m_window.showMinimized();
}
