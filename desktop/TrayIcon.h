#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QIcon;
class QString;

// The icon in the desktop's notification area. The parking logic talks to
// this interface; the program uses the system tray, tests a fake.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Puts the icon up with its tip; false when no notification area can
    // take it (no tray host on this desktop), in which case nothing is shown.
    virtual bool add(const QIcon &icon, const QString &tip) = 0;
    virtual void remove() = 0;
    // Whether the icon is up now; false once its tray host has gone.
    virtual bool isShown() const = 0;

signals:
    // A mouse action on the icon, as the desktop reports it.
    void activated(QSystemTrayIcon::ActivationReason reason);
};

// The desktop's own notification area (StatusNotifier or the X11 tray).
class SystemTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    bool add(const QIcon &icon, const QString &tip) override;
    void remove() override;
    bool isShown() const override;

private:
    QSystemTrayIcon *m_icon;
};
