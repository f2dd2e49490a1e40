#include "SafeOutputFile.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

SafeOutputFile::SafeOutputFile(const QString &path)
    : m_path(path)
    , m_file(path)
{
    // A folder that cannot take the file aside must not make it be written in place.
    m_file.setDirectWriteFallback(false);
}

QString SafeOutputFile::refusal(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no file name was given");
    struct stat st{};
    // lstat: the name itself, never what a link points at.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("%1 cannot be examined: %2").arg(path, qt_error_string(errno));
    if (S_ISREG(st.st_mode))
        return {};
    const char *what = S_ISLNK(st.st_mode)                         ? "a symbolic link"
                       : S_ISDIR(st.st_mode)                       ? "a folder"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISFIFO(st.st_mode)                      ? "a pipe (FIFO)"
                       : S_ISSOCK(st.st_mode)                      ? "a socket"
                                                                   : "a special file";
    return QStringLiteral("%1 is %2, not a regular file, and is left as it is").arg(path, QLatin1String(what));
}

bool SafeOutputFile::open()
{
    m_error = refusal(m_path);
    if (!m_error.isEmpty())
        return false;
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("%1 cannot be written: %2").arg(m_path, m_file.errorString());
        return false;
    }
    return true;
}

bool SafeOutputFile::commit()
{
    // Checked again: the rename would replace whatever took the name meanwhile.
    m_error = refusal(m_path);
    if (!m_error.isEmpty()) {
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit()) {
        m_error = QStringLiteral("%1 cannot be written: %2").arg(m_path, m_file.errorString());
        return false;
    }
    return true;
}
