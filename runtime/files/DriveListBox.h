#pragma once

#include "Volumes.h"

#include <QComboBox>

#include <functional>

// The drive list: one entry per mounted filesystem a user browses, shown as
// its mount point with its label. Drive() is the mount point.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    using VolumeSource = std::function<QList<Volume>()>;

    explicit DriveListBox(QWidget *parent = nullptr);

    QString Drive() const;
    // Set in code: refused (false, no Change) when the drive is not mounted or
    // cannot be opened. A drive the user picks is taken as picked and raises
    // Change; whether it can be opened is for the Change handler to find out.
    bool setDrive(const QString &drive);
    // Whether the chosen drive is still mounted and can be opened now.
    bool isReady() const;
    // Shows the drive holding the path, without raising Change: the folder
    // list may walk onto another mount.
    void follow(const QString &path);
    int ListCount() const { return count(); }
    QString List(int index) const;
    void Refresh();

    // Where the volumes come from; Volumes::list() unless replaced (tests).
    void setVolumeSource(VolumeSource source);

signals:
    void Change();

protected:
    void showPopup() override;

private:
    void fill();
    void choose(const QString &drive, bool byUser);
    bool isMounted(const QString &drive) const;
    void showDrive();

    VolumeSource m_source;
    QList<Volume> m_volumes;
    QString m_drive;
    QString m_folderDrive; // the drive holding the folder list's folder
};
