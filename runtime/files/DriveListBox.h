#pragma once

#include "Volumes.h"

#include <QComboBox>

// The drive list: one entry per mounted filesystem a user browses, shown as
// its mount point with its label. Drive() is the mount point.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    QString Drive() const;
    // Refused (false, no Change) when the drive is not mounted or cannot be opened.
    bool setDrive(const QString &drive);
    int ListCount() const { return count(); }
    QString List(int index) const;
    void Refresh();

signals:
    void Change();

private:
    void fill();
    static bool canOpen(const QString &mountPoint);

    QList<Volume> m_volumes;
    QString m_drive;
};
