#include "ProcessFolders.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessFolders {

namespace {

// The process id in NAME = PREFIX-PID-XXXXXX, or 0 when the name is not one of ours.
pid_t pidOf(const char *name, const QByteArray &prefix)
{
    if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return 0;
    const char *p = name + prefix.size();
    pid_t pid = 0;
    const char *digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || std::strlen(p + 1) != 6)
        return 0;
    return pid;
}

bool running(pid_t pid)
{
    // EPERM: it runs, as another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Empties and removes the folder NAME in BASE, never following a link.
bool removeFolder(int base, const char *name)
{
    const int fd = ::openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Only files are ever made in these folders; anything else stays, and so does the folder.
    while (dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
    return ::unlinkat(base, name, AT_REMOVEDIR) == 0;
}

} // namespace

QByteArray templateFor(const QString &base, const char *prefix)
{
    return QFile::encodeName(base) + '/' + prefix + '-' + QByteArray::number(::getpid()) + "-XXXXXX";
}

int removeLeftovers(const QString &base, const char *prefix)
{
    const QByteArray start = QByteArray(prefix) + '-';
    const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return 0;
    DIR *dir = ::fdopendir(baseFd);
    if (!dir) {
        ::close(baseFd);
        return 0;
    }
    int removed = 0;
    while (dirent *entry = ::readdir(dir)) {
        const pid_t pid = pidOf(entry->d_name, start);
        if (pid <= 0 || pid == ::getpid() || running(pid))
            continue;
        struct stat st{};
        if (::fstatat(baseFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        if (removeFolder(baseFd, entry->d_name))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace ProcessFolders
