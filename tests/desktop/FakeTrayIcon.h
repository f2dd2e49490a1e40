#pragma once

#include "TrayIcon.h"

#include <QIcon>
#include <QString>

#include <functional>

// A notification area in memory: records what is shown, and lets the test
// play the desktop's mouse reports.
class FakeTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    bool add(const QIcon &newIcon, const QString &newTip) override
    {
        ++adds;
        if (!available)
            return false;
        icon = newIcon;
        tip = newTip;
        shown = true;
        return true;
    }
    void remove() override
    {
        ++removes;
        if (onRemove)
            onRemove();
        shown = false;
    }
    bool isShown() const override { return shown; }

    void report(QSystemTrayIcon::ActivationReason reason) { emit activated(reason); }
    // The panel holding the tray quits: the icon goes with it.
    void hostGone()
    {
        available = false;
        shown = false;
    }

    bool available = true;
    bool shown = false;
    QIcon icon;
    QString tip;
    int adds = 0;
    int removes = 0;
    std::function<void()> onRemove;
};
