#include "FileListBox.h"

#include <QDir>
#include <QScrollBar>

FileListBox::FileListBox(QWidget *parent)
    : QListWidget(parent)
    , m_path(QDir::cleanPath(QDir::currentPath()))
{
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            emit Click();
    });
}

void FileListBox::setPath(const QString &path)
{
    m_path = QDir::cleanPath(path);
    fill();
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    fill();
}

QString FileListBox::FileName() const
{
    const QListWidgetItem *it = currentItem();
    return it ? it->text() : QString();
}

QString FileListBox::List(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->text() : QString();
}

void FileListBox::Refresh()
{
    fill();
}

void FileListBox::fill()
{
    const QString selected = FileName();
    const int scroll = verticalScrollBar()->value();
    QSignalBlocker block(this);
    clear();
    const QStringList names = QDir(m_path).entryList(m_pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts),
                                                     QDir::Files | QDir::Hidden | QDir::System,
                                                     QDir::Name | QDir::IgnoreCase);
    addItems(names);
    const auto found = findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !found.isEmpty())
        setCurrentItem(found.front());
    verticalScrollBar()->setValue(scroll);
}
