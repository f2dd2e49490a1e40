#include "DriveListBox.h"

#include "FolderProbe.h"

#include <QDir>

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
    , m_source(&Volumes::list)
{
    fill();
    m_drive = Volumes::containing(QDir::currentPath(), m_volumes).mountPoint;
    m_folderDrive = m_drive;
    showDrive();
    connect(this, &QComboBox::activated, this, [this](int index) { choose(itemData(index).toString(), true); });
}

void DriveListBox::setVolumeSource(VolumeSource source)
{
    m_source = source ? std::move(source) : VolumeSource(&Volumes::list);
    Refresh();
}

void DriveListBox::fill()
{
    m_volumes = m_source();
    QSignalBlocker block(this);
    clear();
    for (const Volume &v : m_volumes) {
        const QString shown = v.label.isEmpty() ? v.mountPoint
                                                : QStringLiteral("%1 [%2]").arg(v.mountPoint, v.label);
        addItem(shown, v.mountPoint);
    }
}

void DriveListBox::showDrive()
{
    QSignalBlocker block(this);
    int index = findData(m_drive);
    if (index < 0 && !m_drive.isEmpty()) {
        // Gone from the mount table but still the chosen drive: keep showing it.
        addItem(m_drive, m_drive);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

QString DriveListBox::Drive() const
{
    return m_drive;
}

QString DriveListBox::List(int index) const
{
    return itemText(index);
}

bool DriveListBox::isMounted(const QString &drive) const
{
    for (const Volume &v : m_source())
        if (v.mountPoint == drive)
            return true;
    return false;
}

bool DriveListBox::isReady() const
{
    return isMounted(m_drive) && FolderProbe::canOpen(m_drive);
}

bool DriveListBox::setDrive(const QString &drive)
{
    if (!isMounted(drive) || !FolderProbe::canOpen(drive))
        return false;
    if (findData(drive) < 0)
        fill();
    choose(drive, false);
    return true;
}

void DriveListBox::choose(const QString &drive, bool byUser)
{
    // Picking again a drive that could not be opened tries it again (the disc
    // may be in now); picking the drive the folders are on does nothing.
    const bool changed = drive != m_drive || (byUser && drive != m_folderDrive);
    m_drive = drive;
    showDrive();
    if (changed)
        emit Change();
}

void DriveListBox::follow(const QString &path)
{
    const QString holder = Volumes::containing(path, m_volumes).mountPoint;
    m_folderDrive = holder;
    if (holder == m_drive)
        return;
    m_drive = holder;
    showDrive();
}

void DriveListBox::Refresh()
{
    fill();
    showDrive();
}

void DriveListBox::showPopup()
{
    // Media plugged in or taken out since the list was read show up here.
    Refresh();
    QComboBox::showPopup();
}
