#pragma once

#include <QListWidget>

// The folder list: the open folder's ancestors from the root down, the open
// folder itself, then its subfolders.
class DirListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    QString Path() const { return m_path; }
    // Refused (false, no Change) when the folder does not exist or cannot be read.
    bool setPath(const QString &path);
    int ListCount() const { return count(); }
    QString List(int index) const;
    void Refresh();

signals:
    void Change();

private:
    void fill();

    QString m_path;
};
