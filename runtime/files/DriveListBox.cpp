#include "DriveListBox.h"

#include <QDir>
#include <QFileInfo>

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    fill();
    m_drive = Volumes::containing(QDir::currentPath(), m_volumes).mountPoint;
    setCurrentIndex(findData(m_drive));
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString wanted = itemData(index).toString();
        if (!setDrive(wanted))
            setCurrentIndex(findData(m_drive));
    });
}

void DriveListBox::fill()
{
    m_volumes = Volumes::list();
    QSignalBlocker block(this);
    clear();
    for (const Volume &v : m_volumes) {
        const QString shown = v.label.isEmpty() ? v.mountPoint
                                                : QStringLiteral("%1 [%2]").arg(v.mountPoint, v.label);
        addItem(shown, v.mountPoint);
    }
}

QString DriveListBox::Drive() const
{
    return m_drive;
}

QString DriveListBox::List(int index) const
{
    return itemText(index);
}

bool DriveListBox::canOpen(const QString &mountPoint)
{
    const QFileInfo info(mountPoint);
    return info.isDir() && info.isExecutable() && info.isReadable();
}

bool DriveListBox::setDrive(const QString &drive)
{
    if (findData(drive) < 0)
        fill();
    const int index = findData(drive);
    if (index < 0 || !canOpen(drive))
        return false;
    {
        QSignalBlocker block(this);
        setCurrentIndex(index);
    }
    const bool changed = drive != m_drive;
    m_drive = drive;
    if (changed)
        emit Change();
    return true;
}

void DriveListBox::Refresh()
{
    fill();
    int index = findData(m_drive);
    QSignalBlocker block(this);
    setCurrentIndex(index);
}
