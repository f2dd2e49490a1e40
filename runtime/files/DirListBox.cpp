#include "DirListBox.h"

#include "FolderProbe.h"

#include <QFile>

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// Indents each entry by its depth below the root. The entries' text is the
// bare folder name, so typing a name's first letters finds the folder.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + indent(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(option, index), 0);
    }

private:
    static int indent(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        return index.data(DepthRole).toInt() * 2 * option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
    }
};

QString visible(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
    return name;
}

// From the root down to the folder itself, by the path alone, so a folder that
// has gone still shows where it was.
QStringList ancestorsAndSelf(const QString &path)
{
    QStringList chain;
    QString p = path;
    for (;;) {
        chain.prepend(p);
        if (p == QLatin1String("/") || p.isEmpty())
            break;
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        p = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    }
    return chain;
}

// The visible subfolders (links to folders too), sorted by name without regard to case.
QStringList subfolders(const QString &path)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st{};
            folder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
    , m_path(QDir::cleanPath(QDir::currentPath()))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new IndentDelegate(this));
    fill(false);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        open(item->data(PathRole).toString());
    });
}

QString DirListBox::List(int index) const
{
    return index >= 0 && index < m_shown.size() ? m_shown.at(index) : QString();
}

bool DirListBox::setPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (!FolderProbe::canOpen(clean))
        return false;
    const bool changed = clean != m_path;
    m_path = clean;
    fill(!changed);
    if (changed)
        emit Change();
    return true;
}

void DirListBox::open(const QString &path)
{
    // A folder removed or locked since it was listed: show the disk as it is now.
    if (!setPath(path))
        Refresh();
}

void DirListBox::Refresh()
{
    if (FolderProbe::canOpen(m_path) && m_stamp.unchanged(m_path))
        return;
    fill(true);
}

void DirListBox::fill(bool keepPlace)
{
    const QStringList chain = ancestorsAndSelf(m_path);
    QStringList shown = chain;
    QStringList subs;
    m_stamp.clear();
    if (FolderProbe::canOpen(m_path)) {
        m_stamp.take(m_path);
        subs = subfolders(m_path);
        for (const QString &s : subs)
            shown.append(m_path == QLatin1String("/") ? m_path + s : m_path + QLatin1Char('/') + s);
    }
    if (keepPlace && shown == m_shown)
        return;

    const QString selected = keepPlace && currentItem() ? currentItem()->data(PathRole).toString() : m_path;
    const int scroll = keepPlace ? verticalScrollBar()->value() : 0;
    QSignalBlocker block(this);
    clear();
    m_shown = shown;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto *it = new QListWidgetItem(openIcon, visible(name), this);
        it->setData(PathRole, p);
        it->setData(DepthRole, depth);
        ++depth;
    }
    for (int i = 0; i < subs.size(); ++i) {
        auto *it = new QListWidgetItem(closedIcon, visible(subs.at(i)), this);
        it->setData(PathRole, shown.at(chain.size() + i));
        it->setData(DepthRole, depth);
    }
    int row = int(m_shown.indexOf(selected));
    if (row < 0)
        row = int(m_shown.indexOf(m_path));
    setCurrentRow(row);
    if (keepPlace)
        verticalScrollBar()->setValue(scroll);
    else
        scrollToItem(item(row));
}
