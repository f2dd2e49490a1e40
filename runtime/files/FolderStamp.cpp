#include "FolderStamp.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace {

constexpr qint64 SettledNs = 2'000'000'000; // well past any file system's clock tick

qint64 ns(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

void FolderStamp::take(const QString &path)
{
    struct stat st{};
    m_valid = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (!m_valid)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_mtimeNs = ns(st.st_mtim);
    m_ctimeNs = ns(st.st_ctim);
    m_takenNs = ns(now);
}

bool FolderStamp::unchanged(const QString &path) const
{
    if (!m_valid)
        return false;
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (st.st_dev != m_dev || st.st_ino != m_ino || ns(st.st_mtim) != m_mtimeNs || ns(st.st_ctim) != m_ctimeNs)
        return false;
    return m_takenNs - m_mtimeNs > SettledNs;
}
