#include "FileListBox.h"

#include "FolderProbe.h"
#include "FolderStamp.h"

#include <QAbstractListModel>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

// The names as they are on disk; shown with control characters made visible,
// so a name holding a line break still takes one line.
class FileNameModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(names.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= names.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            QString shown = names.at(index.row());
            for (QChar &c : shown) {
                if (c.unicode() < 0x20)
                    c = QChar(0x2400 + c.unicode());
                else if (c.unicode() == 0x7F)
                    c = QChar(0x2421);
            }
            return shown;
        }
        return {};
    }

    void setNames(QStringList list)
    {
        beginResetModel();
        names = std::move(list);
        endResetModel();
    }

    QStringList names;
};

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new FileNameModel(this))
    , m_path(QDir::cleanPath(QDir::currentPath()))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    m_keyClick.setSingleShot(true);
    m_keyClick.setInterval(0);
    connect(&m_keyClick, &QTimer::timeout, this, &FileListBox::raiseClick);
    // A click on the entry already selected loads it again (into another tab's slot, say).
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!m_clickRaisedByPress && index.isValid() && Selected(index.row()))
            raiseClick();
    });
}

FileListBox::~FileListBox() = default;

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    m_suffixes.clear();
    m_matchers.clear();
    m_matchAll = false;
    for (const QString &p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString one = p.trimmed();
        if (one == QLatin1String("*") || one == QLatin1String("*.*")) {
            m_matchAll = true;
        } else if (one.startsWith(QLatin1String("*.")) && !one.mid(2).contains(QLatin1Char('*'))
                   && !one.mid(2).contains(QLatin1Char('?')) && !one.mid(2).contains(QLatin1Char('['))) {
            m_suffixes.append(one.mid(1));
        } else {
            m_matchers.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(one),
                                                 QRegularExpression::CaseInsensitiveOption));
        }
    }
    bool ok = false;
    const QStringList found = readFolder(m_path, &ok, &m_stamp);
    showFound(found, false);
}

bool FileListBox::matches(const QString &name) const
{
    if (m_matchAll)
        return true;
    for (const QString &suffix : m_suffixes)
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    for (const QRegularExpression &re : m_matchers)
        if (re.match(name).hasMatch())
            return true;
    return false;
}

QStringList FileListBox::readFolder(const QString &path, bool *ok, FolderStamp *stamp) const
{
    *ok = FolderProbe::canOpen(path);
    if (!*ok)
        return {};
    stamp->take(path);
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        *ok = false;
        return {};
    }
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        // Hidden files stay hidden, as everywhere on this desktop.
        if (entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (!matches(name))
            continue;
        // Regular files only (and links to them): a FIFO or a device named
        // like a picture would block whoever reads it.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st{};
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

QStringList FileListBox::sortedByName(const QStringList &names)
{
    // Compared once folded, then as stored, so "a.jpg" and "A.jpg" keep one order.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.emplace_back(names.at(i).toCaseFolded(), i);
    std::sort(keys.begin(), keys.end(), [&names](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return names.at(a.second) < names.at(b.second);
    });
    QStringList out;
    out.reserve(names.size());
    for (const auto &k : keys)
        out.append(names.at(k.second));
    return out;
}

bool FileListBox::setPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    bool ok = false;
    FolderStamp stamp;
    const QStringList found = readFolder(clean, &ok, &stamp);
    if (!ok)
        return false;
    const bool same = clean == m_path;
    m_path = clean;
    m_stamp = stamp;
    showFound(found, same);
    return true;
}

void FileListBox::Refresh()
{
    if (FolderProbe::canOpen(m_path) && m_stamp.unchanged(m_path))
        return;
    bool ok = false;
    const QStringList found = readFolder(m_path, &ok, &m_stamp);
    if (!ok)
        m_stamp.clear();
    // A folder that went away shows nothing until another is opened.
    showFound(found, true);
}

void FileListBox::showFound(const QStringList &found, bool keepPlace)
{
    // The folder reads back in the same order while nothing in it changes:
    // then the list, its selection and its scroll position stay as they are.
    if (keepPlace && found == m_found)
        return;
    m_found = found;
    showNames(sortedByName(found), keepPlace);
}

void FileListBox::showNames(const QStringList &names, bool keepPlace)
{
    if (keepPlace && names == m_model->names)
        return;
    const QString selected = keepPlace ? FileName() : QString();
    const int scroll = keepPlace ? verticalScrollBar()->value() : 0;
    m_filling = true;
    m_model->setNames(names);
    if (!selected.isEmpty()) {
        const int row = int(m_model->names.indexOf(selected));
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    }
    // A keyboard move whose Click is still due keeps it while its file stays
    // selected; a refresh landing in between must not swallow the load.
    if (ListIndex() < 0)
        m_keyClick.stop();
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scroll);
    m_filling = false;
}

int FileListBox::ListCount() const
{
    return int(m_model->names.size());
}

QString FileListBox::List(int index) const
{
    return index >= 0 && index < m_model->names.size() ? m_model->names.at(index) : QString();
}

bool FileListBox::Selected(int index) const
{
    return index >= 0 && index < m_model->names.size() && selectionModel()->isRowSelected(index, QModelIndex());
}

int FileListBox::ListIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

QString FileListBox::FileName() const
{
    return List(ListIndex());
}

void FileListBox::setListIndex(int index)
{
    m_keyClick.stop();
    if (index < 0 || index >= ListCount()) {
        m_filling = true;
        selectionModel()->clear();
        m_filling = false;
        return;
    }
    m_filling = true;
    selectionModel()->setCurrentIndex(m_model->index(index), QItemSelectionModel::ClearAndSelect);
    m_filling = false;
    scrollTo(m_model->index(index));
    raiseClick();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    m_byKeyboard = true;
    QListView::keyPressEvent(event);
    m_byKeyboard = false;
}

// Only the left button chooses a file: a right or middle click, as in the
// platform's list, leaves the selection and the slot alone.
void FileListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_clickRaisedByPress = false;
    QListView::mousePressEvent(event);
}

void FileListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton && !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Once a file is chosen the list keeps one selected: a click below the
    // last entry changes nothing, and Ctrl+click selects as a plain click does.
    if (event && event->type() == QEvent::MouseButtonRelease && !index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QListView::selectionCommand(index, event);
}

void FileListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (m_filling || selected.isEmpty())
        return;
    m_clickRaisedByPress = true;
    if (m_byKeyboard)
        m_keyClick.start(); // after the key presses already waiting
    else
        raiseClick();
}

void FileListBox::raiseClick()
{
    m_keyClick.stop();
    emit Click();
}
