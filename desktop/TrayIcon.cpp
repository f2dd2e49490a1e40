#include "TrayIcon.h"

#include <QIcon>

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : TrayIcon(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    m_icon->setObjectName(QStringLiteral("trayicon"));
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::add(const QIcon &icon, const QString &tip)
{
    // QSystemTrayIcon says it is visible even where no tray host exists, so
    // ask the desktop first: a window hidden behind an icon nobody shows
    // could never be brought back.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
    return m_icon->isVisible();
}

void SystemTrayIcon::remove()
{
    m_icon->hide();
}

bool SystemTrayIcon::isShown() const
{
    // The icon goes with its tray host, while QSystemTrayIcon still says it is visible.
    return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}
