#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QTimer;
class TrayIcon;
class frmcovercreator;

// Parks the main window in the notification area while it is minimised and
// brings it back on a left double-click on the icon, and on nothing else.
class TrayParking : public QObject
{
    Q_OBJECT
public:
    // Takes the icon; it lives as long as the window's parking does.
    TrayParking(frmcovercreator &window, std::unique_ptr<TrayIcon> icon, QObject *parent = nullptr);
    ~TrayParking() override;

    // Puts the icon up with the window's icon and the tip "Kovra 2". Answers
    // whether it is up: without it the window must not be hidden.
    bool ShowProgramInTray();
    void RemoveProgramFromTray();
    // The icon's double-click: shows the window in its normal state, removes
    // the icon and clears InTray. maxIcon is true in every call.
    void NoSysIcon(bool maxIcon);

    // A mouse action on the icon at a monotonic time in milliseconds.
    void trayicon_Activated(QSystemTrayIcon::ActivationReason reason, qint64 atMsecs);

    // Run every few seconds while the window is parked: when the tray host
    // has gone (a panel that crashed or was restarted), the icon went with
    // it, so the window comes back minimised in the task bar.
    void checkTrayHost();
    static constexpr int HostCheckInterval = 2000; // ms

    TrayIcon &trayicon() const { return *m_icon; }

private:
    frmcovercreator &m_window;
    std::unique_ptr<TrayIcon> m_icon;
    QTimer *m_hostCheck;
    qint64 m_lastClickAt = -1;
};
