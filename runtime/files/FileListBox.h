#pragma once

#include <QListWidget>

// The file list: the open folder's files matching the pattern (without regard
// to case), sorted by name.
class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString Path() const { return m_path; }
    void setPath(const QString &path);
    QString Pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    // The selected file's name, empty when none.
    QString FileName() const;
    int ListCount() const { return count(); }
    QString List(int index) const;
    int ListIndex() const { return currentRow(); }
    void Refresh();

signals:
    void Click();

private:
    void fill();

    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};
