#include "PictureLoader.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using PictureCodec::Refusal;

namespace {

struct Failure
{
    Refusal refusal;
};

// Reads a regular file whole. Opened without blocking so that a FIFO or a
// device that happens to carry a picture's name can never stall the window.
QByteArray readRegularFile(const QString &file)
{
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Failure{Refusal::Unreadable};
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Failure{Refusal::NotAPicture};
    if (st.st_size <= 0)
        throw Failure{Refusal::NotAPicture};
    if (st.st_size > PictureCodec::MaxFileBytes)
        throw Failure{Refusal::FileTooLarge};
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure{Refusal::Unreadable};
        if (got == 0)
            break; // shrank while we read it; judge what is there
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

Picture LoadPicture(const QString &file, const QSize &screenCover, Refusal *refusal, const std::atomic<bool> *stop)
{
    const QSize cover = screenCover.isValid() && !screenCover.isEmpty() ? screenCover
                                                                        : PictureLimits::DefaultScreenCover;
    Refusal why = Refusal::None;
    Picture picture;
    try {
        const QByteArray bytes = readRegularFile(file);
        PictureCodec::Decoded decoded = PictureCodec::decodeForScreen(bytes, cover, stop);
        if (decoded.image.isNull())
            why = decoded.refusal == Refusal::None ? Refusal::Damaged : decoded.refusal;
        else
            picture = Picture::fromEncoded(bytes, decoded.format, decoded.size, decoded.image);
    } catch (const Failure &f) {
        why = f.refusal;
    } catch (const std::bad_alloc &) {
        why = Refusal::TooManyPixels;
    }
    if (refusal)
        *refusal = why;
    return picture;
}

Picture CheckPicture(const QString &file, Refusal *refusal)
{
    Refusal why = Refusal::None;
    Picture picture;
    try {
        const QByteArray bytes = readRegularFile(file);
        const PictureCodec::Decoded checked = PictureCodec::inspect(bytes);
        why = checked.refusal;
        if (why == Refusal::None)
            picture = Picture::fromEncoded(bytes, checked.format, checked.size, QImage());
    } catch (const Failure &f) {
        why = f.refusal;
    } catch (const std::bad_alloc &) {
        why = Refusal::FileTooLarge;
    }
    if (refusal)
        *refusal = why;
    return picture;
}

Picture LoadPicture(const QString &file, const QSize &screenCover, QString *reason)
{
    Refusal why = Refusal::None;
    Picture picture = LoadPicture(file, screenCover, &why);
    if (reason)
        *reason = PictureCodec::reasonText(why);
    return picture;
}

Picture LoadPicture(const QString &file, QString *reason)
{
    return LoadPicture(file, PictureLimits::DefaultScreenCover, reason);
}
