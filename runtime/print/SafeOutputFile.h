#pragma once

#include <QSaveFile>
#include <QString>

// A file the program writes for the user (a PDF of the covers): written aside
// in the target's folder and renamed into place when complete, so a failure
// leaves the old file as it was. A target that is a link, a device, a pipe, a
// socket or a folder is refused rather than replaced or written through.
class SafeOutputFile
{
public:
    explicit SafeOutputFile(const QString &path);

    // Why path may not be written; empty when it is absent or a regular file.
    static QString refusal(const QString &path);

    bool open();
    QIODevice *device() { return &m_file; }
    // Renames the finished file over the target; false, with the reason, when
    // the target turned into something that may not be replaced meanwhile.
    bool commit();
    void cancel() { m_file.cancelWriting(); }

    QString fileName() const { return m_path; }
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QSaveFile m_file;
    QString m_error;
};
