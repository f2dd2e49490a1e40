#include "DirListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>

namespace {
constexpr int PathRole = Qt::UserRole;
}

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
    , m_path(QDir::cleanPath(QDir::currentPath()))
{
    fill();
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        setPath(item->data(PathRole).toString());
    });
}

QString DirListBox::List(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->data(PathRole).toString() : QString();
}

bool DirListBox::setPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(clean);
    if (!info.isDir() || !info.isExecutable())
        return false;
    const bool changed = clean != m_path;
    m_path = clean;
    fill();
    if (changed)
        emit Change();
    return true;
}

void DirListBox::Refresh()
{
    fill();
}

void DirListBox::fill()
{
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    const QString selected = currentItem() ? currentItem()->data(PathRole).toString() : QString();
    QSignalBlocker block(this);
    clear();

    QStringList chain;
    QDir dir(m_path);
    chain.prepend(dir.absolutePath());
    while (dir.cdUp())
        chain.prepend(dir.absolutePath());
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto *it = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        it->setData(PathRole, p);
        ++depth;
    }
    const QStringList subs = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &s : subs) {
        auto *it = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, this);
        it->setData(PathRole, QDir(m_path).filePath(s));
    }
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(PathRole).toString() == (selected.isEmpty() ? m_path : selected))
            setCurrentRow(i);
    if (verticalScrollBar())
        verticalScrollBar()->setValue(scroll);
}
