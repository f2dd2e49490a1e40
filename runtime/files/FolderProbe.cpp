#include "FolderProbe.h"

#include <QFile>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex g_pendingMutex;
QSet<QByteArray> g_pending; // folders whose check has not come back

bool check(const QByteArray &native)
{
    struct stat st{};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (::access(native.constData(), R_OK | X_OK) != 0)
        return false;
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

struct Answer
{
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    bool ok = false;
};

} // namespace

namespace FolderProbe {

bool canOpen(const QString &folder, int timeoutMs)
{
    if (folder.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(folder);
    {
        std::lock_guard lock(g_pendingMutex);
        if (g_pending.contains(native))
            return false;
        g_pending.insert(native);
    }
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, native] {
            const bool ok = check(native);
            {
                std::lock_guard lock(g_pendingMutex);
                g_pending.remove(native);
            }
            std::lock_guard lock(answer->mutex);
            answer->done = true;
            answer->ok = ok;
            answer->ready.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: check here and take the risk.
        std::lock_guard lock(g_pendingMutex);
        g_pending.remove(native);
        return check(native);
    }
    std::unique_lock lock(answer->mutex);
    answer->ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return answer->done; });
    return answer->done && answer->ok;
}

} // namespace FolderProbe
