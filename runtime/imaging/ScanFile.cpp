#include "ScanFile.h"

#include "ProcessFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScanFile {

QString baseFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && runtime.startsWith('/') && ::lstat(runtime.constData(), &st) == 0
        && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    // Qt gives no temporary folder when TMPDIR names one that does not exist;
    // the scan must then not land at the root.
    const QString temp = QDir::tempPath();
    return temp.isEmpty() ? QStringLiteral("/tmp") : temp;
}

PrivateFolder::PrivateFolder()
{
    // mkdtemp makes the folder with mode 0700 under a name nobody could have
    // made ahead, or fails.
    // Named with the process id: a copy killed mid-scan leaves it for the next start to remove.
    QByteArray name = ProcessFolders::templateFor(baseFolder(), LeftoverPrefix);
    if (::mkdtemp(name.data()))
        m_path = QFile::decodeName(name);
}

PrivateFolder::~PrivateFolder()
{
    if (m_path.isEmpty())
        return;
    // Only this program writes here, and only plain files: remove each entry
    // by name without following anything, then the folder.
    const QByteArray folder = QFile::encodeName(m_path);
    if (DIR *dir = ::opendir(folder.constData())) {
        const int fd = ::dirfd(dir);
        while (dirent *entry = ::readdir(dir)) {
            const QByteArrayView name(entry->d_name);
            if (name != "." && name != "..")
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::rmdir(folder.constData());
}

QString PrivateFolder::filePath(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

Result writeNew(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST || errno == ELOOP ? Result::Exists : Result::Failed;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed) {
        ::unlink(name.constData()); // the file is ours: made just now with O_EXCL
        return Result::Failed;
    }
    return Result::Written;
}

} // namespace ScanFile
