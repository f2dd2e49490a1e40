#pragma once

#include "DeviceTree.h"
#include "SystemServices.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// The system information window: general information, a running clock,
// disks, display and mouse, all read once at load; only the clock ticks.
class frmComputerInfo : public QDialog
{
    Q_OBJECT
public:
    explicit frmComputerInfo(SystemServices services, QWidget *parent = nullptr);
    ~frmComputerInfo() override;

    // Opens a fresh window on this machine's readings, modal over owner, and
    // discards it when it closes. inspect, when given, runs once the window is shown.
    static void showFor(QWidget *owner, const std::function<void(frmComputerInfo &)> &inspect = {});

    // The load sequence; runs once, at the first showing at the latest.
    void Form_Load();

    void ReadGeneralInfo();
    void ReadDisks();
    void ReadTime();
    void ReadMonitor();
    void ReadMouse();

    bool FindDeviceByClass(const QString &keyPath, const QString &className, QString &description,
                           QString &manufacturer);
    QString ReadRegistryValue(Reg::HKEY handle, const QString &valueName);
    static QString StripTerminator(const QString &text);

    bool HasFreeSpaceEx() const { return m_hasFreeSpaceEx; }
    bool loaded() const { return m_loaded; }

    // Controls, by their names.
    QLabel *label(const QString &name) const;
    QGroupBox *frame(const QString &name) const;
    QComboBox *cmbDrives() const { return m_cmbDrives; }
    QPushButton *Command1() const { return m_command1; }
    QTimer *tmrTime() const { return m_tmrTime; }

    void cmbDrives_Click();
    void Command1_Click();
    void tmrTime_Timer();

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void done(int result) override;

private:
    void Form_Unload();
    void setText(QLabel *label, const QString &text); // auto-size: the label takes its text's width
    void fit(QGroupBox *frame, QLabel *value, QLabel *caption);

    SystemServices m_services;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_hasFreeSpaceEx = false;
    int m_changedIndex = -1; // the index a change in this event has shown already

    QGroupBox *m_frmGeneralInfo = nullptr;
    QGroupBox *m_frmMonitor = nullptr;
    QGroupBox *m_frmTime = nullptr;
    QGroupBox *m_frmDisks = nullptr;
    QGroupBox *m_frmMouse = nullptr;
    QComboBox *m_cmbDrives = nullptr;
    QPushButton *m_command1 = nullptr;
    QTimer *m_tmrTime = nullptr;
};
