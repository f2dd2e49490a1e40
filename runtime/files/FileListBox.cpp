#include "FileListBox.h"

#include "FolderProbe.h"

#include <QAbstractListModel>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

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
    const QStringList names = readFolder(m_path, &ok);
    showNames(ok ? names : QStringList(), false);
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

QStringList FileListBox::readFolder(const QString &path, bool *ok) const
{
    *ok = FolderProbe::canOpen(path);
    if (!*ok)
        return {};
    QStringList names;
    // Regular files only (and links to them): a FIFO or a device named like a
    // picture would block the reader. Hidden files stay hidden, as elsewhere.
    QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (matches(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool FileListBox::setPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    bool ok = false;
    const QStringList names = readFolder(clean, &ok);
    if (!ok)
        return false;
    const bool same = clean == m_path;
    m_path = clean;
    showNames(names, same);
    return true;
}

void FileListBox::Refresh()
{
    bool ok = false;
    const QStringList names = readFolder(m_path, &ok);
    // A folder that went away shows nothing until another is opened.
    showNames(ok ? names : QStringList(), true);
}

void FileListBox::showNames(const QStringList &names, bool keepPlace)
{
    if (keepPlace && names == m_model->names)
        return; // nothing moved: selection and scroll position stay as they are
    const QString selected = keepPlace ? FileName() : QString();
    const int scroll = keepPlace ? verticalScrollBar()->value() : 0;
    m_filling = true;
    m_keyClick.stop();
    m_model->setNames(names);
    if (!selected.isEmpty()) {
        const int row = int(m_model->names.indexOf(selected));
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    }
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

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    m_clickRaisedByPress = false;
    QListView::mousePressEvent(event);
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
