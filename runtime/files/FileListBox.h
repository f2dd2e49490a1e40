#pragma once

#include "FolderStamp.h"

#include <QListView>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

class FileNameModel;

// The file list: the open folder's files matching the pattern (without regard
// to case), sorted by name. One entry at a time can be selected. Click is
// raised when the selection is made or moved, and when the selected entry is
// clicked again; a move by the keyboard raises it once the pending key presses
// are handled, so holding an arrow key down never queues a load per step.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    QString Path() const { return m_path; }
    // Refused (false, nothing changes) when the folder cannot be opened.
    bool setPath(const QString &path);
    QString Pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);

    int ListCount() const;
    QString List(int index) const;     // the bare file name, exactly as on disk
    bool Selected(int index) const;
    int ListIndex() const;             // -1 when nothing is selected
    void setListIndex(int index);      // selects in code and raises Click; -1 clears
    QString FileName() const;          // the selected file's name, empty when none

    // Re-reads the folder. The selection and the scroll position stay (the
    // selection goes only with its file); no Click is raised.
    void Refresh();

signals:
    void Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // The matching names, in the folder's own order; stamps the folder first.
    QStringList readFolder(const QString &path, bool *ok, FolderStamp *stamp) const;
    static QStringList sortedByName(const QStringList &names);
    void showFound(const QStringList &found, bool keepPlace);
    void showNames(const QStringList &names, bool keepPlace);
    bool matches(const QString &name) const;
    void raiseClick();

    FileNameModel *m_model;
    QString m_path;
    QStringList m_found; // the last read, unsorted
    FolderStamp m_stamp;
    QString m_pattern = QStringLiteral("*.*");
    QList<QRegularExpression> m_matchers; // general patterns
    QStringList m_suffixes;              // "*.EXT" patterns, as ".EXT"
    bool m_matchAll = true;
    QTimer m_keyClick;                 // the deferred Click of a keyboard move
    bool m_filling = false;
    bool m_byKeyboard = false;
    bool m_clickRaisedByPress = false;
};
