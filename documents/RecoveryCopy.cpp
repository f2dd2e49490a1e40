#include "RecoveryCopy.h"

#include "CoverSetFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString CopySuffix = QStringLiteral(".kovra");
const QString LockSuffix = QStringLiteral(".lock");

QString base(int pid)
{
    return QDir(RecoveryCopy::folder()).filePath(QString::number(pid));
}

std::shared_ptr<QLockFile> lockFor(const QString &lockPath)
{
    auto lock = std::make_shared<QLockFile>(lockPath);
    // Only a lock whose program is gone is stale, however old it is: a
    // program may run for days with the same unsaved work.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QString RecoveryCopy::folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Desktops ignore a relative XDG_STATE_HOME; so does Kovra 2.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kovra2/recovery");
}

RecoveryCopy::RecoveryCopy()
    : m_pid(int(QCoreApplication::applicationPid()))
{
}

RecoveryCopy::~RecoveryCopy()
{
    waitForWrite();
}

QString RecoveryCopy::path() const
{
    return base(m_pid) + CopySuffix;
}

bool RecoveryCopy::lock()
{
    if (m_lock && m_lock->isLocked())
        return true;
    // The copy is the user's own work: nobody else on the machine reads it.
    if (!QDir().mkpath(folder()))
        return false;
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_lock = std::make_unique<QLockFile>(base(m_pid) + LockSuffix);
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

bool RecoveryCopy::writeInBackground(const CoverSetContents &contents, const QMap<QString, PixelPicture> &pixels)
{
    if (isWriting() || !lock())
        return false;
    const QString target = path();
    m_write = QtConcurrent::run([target, contents, pixels] {
        CoverSetContents complete = contents;
        for (auto it = pixels.cbegin(); it != pixels.cend(); ++it) {
            CoverSetPicture &stored = complete.covers[it.key()].picture;
            QBuffer buffer(&stored.bytes);
            buffer.open(QIODevice::WriteOnly);
            if (it->image.save(&buffer, "PNG")) {
                stored.format = "png";
                stored.originalName = it->name;
            } else {
                stored = CoverSetPicture();
            }
        }
        return CoverSetFile::write(target, complete).ok();
    });
    return true;
}

bool RecoveryCopy::isWriting() const
{
    return m_write.isRunning();
}

void RecoveryCopy::waitForWrite()
{
    m_write.waitForFinished();
}

void RecoveryCopy::remove()
{
    waitForWrite();
    QFile::remove(path());
}

std::optional<RecoveryCopy::Orphan> RecoveryCopy::findOrphan()
{
    const int own = int(QCoreApplication::applicationPid());
    const QFileInfoList copies = QDir(folder()).entryInfoList({QStringLiteral("*") + CopySuffix}, QDir::Files,
                                                              QDir::Time);
    for (const QFileInfo &copy : copies) {
        bool number = false;
        const int pid = copy.completeBaseName().toInt(&number);
        if (!number || pid == own)
            continue;
        std::shared_ptr<QLockFile> lock = lockFor(base(pid) + LockSuffix);
        if (lock->tryLock(0))
            return Orphan{copy.absoluteFilePath(), lock};
    }
    return std::nullopt;
}

bool RecoveryCopy::adopt(Orphan &orphan)
{
    if (!lock())
        return false;
    waitForWrite();
    QFile::remove(path());
    const bool moved = QFile::rename(orphan.path, path());
    drop(orphan);
    return moved;
}

void RecoveryCopy::drop(Orphan &orphan)
{
    QFile::remove(orphan.path);
    if (orphan.lock)
        orphan.lock->unlock(); // removes the lock file
    orphan.lock.reset();
}
