#pragma once

#include "FolderStamp.h"

#include <QListWidget>

// The folder list: the open folder's ancestors from the root down, the open
// folder itself, then its subfolders. A double click or Enter opens an entry.
class DirListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    QString Path() const { return m_path; }
    // Refused (false, no Change) when the folder does not exist or cannot be read.
    bool setPath(const QString &path);
    int ListCount() const { return count(); }
    QString List(int index) const;     // the full path of entry index
    // Re-reads the subfolders; the selection and the scroll position stay.
    void Refresh();

signals:
    void Change();

private:
    void fill(bool keepPlace);
    void open(const QString &path);

    QString m_path;
    QStringList m_shown; // the paths listed, in order
    FolderStamp m_stamp; // of the open folder, as last read
};
