#include "CupsDestinations.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cups/cups.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CupsDestinations {

namespace {

QString option(const cups_dest_t &dest, const char *name)
{
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

Destination fromCups(const cups_dest_t &dest)
{
    Destination d;
    d.name = QString::fromUtf8(dest.name);
    if (dest.instance)
        d.name += QLatin1Char('/') + QString::fromUtf8(dest.instance);
    d.makeAndModel = option(dest, "printer-make-and-model");
    d.deviceUri = option(dest, "device-uri");
    if (d.deviceUri.isEmpty())
        d.deviceUri = option(dest, "printer-uri-supported");
    d.isDefault = dest.is_default != 0;
    const QString accepting = option(dest, "printer-is-accepting-jobs");
    d.acceptingJobs = accepting.isEmpty() || accepting == QLatin1String("true") || accepting == QLatin1String("1");
    return d;
}

// Far above any real options file; a larger one is not read into memory.
constexpr qint64 MaxLpoptionsSize = 16 * 1024 * 1024;

QString lpoptionsPath()
{
    const QString home = QFile::decodeName(qgetenv("HOME"));
    return home.isEmpty() ? QString() : home + QStringLiteral("/.cups/lpoptions");
}

// The user the program runs for: the real user, or the one who called sudo.
uid_t invokingUser()
{
    const uid_t real = getuid();
    if (real == 0) {
        bool ok = false;
        const uint sudoUid = qEnvironmentVariable("SUDO_UID").toUInt(&ok);
        if (ok)
            return uid_t(sudoUid);
    }
    return real;
}

// Any white space separates words, as libcups reads the file.
bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The words of an lpoptions line: keyword, destination, then the options
// exactly as they stand (without the blanks before them).
struct LpLine
{
    QByteArray keyword;
    QByteArray destination;
    QByteArray rest;
};

// The longest line libcups reads whole from lpoptions (its buffer, less the NUL).
constexpr qsizetype LpoptionsLineLimit = 8191;

std::optional<LpLine> splitLine(QByteArrayView content)
{
    qsizetype at = 0;
    const auto word = [&]() {
        while (at < content.size() && isBlankByte(content[at]))
            ++at;
        const qsizetype from = at;
        while (at < content.size() && !isBlankByte(content[at]))
            ++at;
        return content.sliced(from, at - from).toByteArray();
    };
    LpLine line;
    line.keyword = word().toLower();
    line.destination = word();
    if (line.destination.isEmpty())
        return std::nullopt;
    qsizetype from = at;
    while (from < content.size() && isBlankByte(content[from]))
        ++from;
    qsizetype to = content.size();
    while (to > from && isBlankByte(content[to - 1]))
        --to;
    line.rest = content.sliced(from, to - from).toByteArray();
    return line;
}

// The new text of the file: the Default line moves to the destination, the
// old default keeps its options as a Dest line; every other byte is kept.
QByteArray withDefault(const QByteArray &old, const QByteArray &name)
{
    QByteArray out;
    out.reserve(old.size() + name.size() + 16);
    bool written = false;
    qsizetype pos = 0;
    while (pos < old.size()) {
        // libcups ends a line at LF, CRLF or a lone CR: text after a lone CR
        // is a line of its own, maybe another Default. It also ends one when
        // its 8191-byte buffer is full: the rest is read as the next line.
        const qsizetype limit = std::min(old.size(), pos + LpoptionsLineLimit);
        qsizetype contentEnd = pos;
        while (contentEnd < limit && old[contentEnd] != '\n' && old[contentEnd] != '\r')
            ++contentEnd;
        qsizetype end = contentEnd;
        if (end < old.size() && contentEnd - pos < LpoptionsLineLimit)
            end += old[end] == '\r' && end + 1 < old.size() && old[end + 1] == '\n' ? 2 : 1;
        const QByteArrayView content(old.constData() + pos, contentEnd - pos);
        const QByteArrayView lineEnd(old.constData() + contentEnd, end - contentEnd);
        pos = end;

        const std::optional<LpLine> line = splitLine(content);
        const bool isDefault = line && line->keyword == "default";
        const bool isDest = line && line->keyword == "dest";
        if (!isDefault && !isDest) {
            out.append(content).append(lineEnd);
            continue;
        }
        // CUPS compares the queue part without regard to case.
        const bool target = line->destination.compare(name, Qt::CaseInsensitive) == 0;
        const QByteArray options = line->rest.isEmpty() ? QByteArray() : ' ' + line->rest;
        // A rewritten piece of a split line ends with a line end of its own:
        // grown, it would carry its tail into the next piece's line.
        const QByteArrayView rewrittenEnd = lineEnd.isEmpty() ? QByteArrayView("\n") : lineEnd;
        if (target && !written) {
            out.append("Default " + name + options).append(rewrittenEnd);
            written = true;
        } else if (isDefault) {
            // The old default: its options stay, as a Dest line.
            if (!line->rest.isEmpty())
                out.append("Dest " + line->destination + options).append(rewrittenEnd);
            else if (out.endsWith('\r') && pos < old.size() && old[pos] == '\n')
                out.append('\r'); // the line before ends in a lone CR: the empty line's LF would join it as CRLF
        } else {
            out.append(content).append(lineEnd);
        }
    }
    if (!written) {
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out.append('\n');
        out.append("Default " + name + '\n');
    }
    return out;
}

// Writes beside the file and renames over it: a crash leaves the old file,
// and rename never follows a link at the file's place.
bool replaceFile(const QString &path, const QByteArray &bytes, const struct stat *old, uid_t user)
{
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        data += n;
        left -= n;
    }
    if (ok && old) {
        // Keep who owns the file and who may read it: a run through sudo
        // must not leave the user a file of root's.
        ok = fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && geteuid() == 0 && (old->st_uid != 0 || old->st_gid != 0))
            ok = fchown(fd, old->st_uid, old->st_gid) == 0;
    } else if (ok) {
        ok = fchmod(fd, 0600) == 0;
        if (ok && geteuid() == 0 && user != 0)
            ok = fchown(fd, user, gid_t(-1)) == 0;
    }
    ok = fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

} // namespace

QList<Destination> all()
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QList<Destination> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(fromCups(dests[i]));
    cupsFreeDests(count, dests);
    return result;
}

std::optional<Destination> find(const QString &name)
{
    for (const Destination &d : all())
        if (d.name == name)
            return d;
    return std::nullopt;
}

std::optional<Destination> userDefault()
{
    for (const Destination &d : all())
        if (d.isDefault)
            return d;
    return std::nullopt;
}

bool setUserDefault(const QString &name)
{
    if (name.isEmpty() || !find(name))
        return false;
    const QString path = lpoptionsPath();
    if (path.isEmpty())
        return false;
    // The user's own file, also when running as root: libcups would write the
    // system-wide one then, changing every user's default (and the user's own
    // file, read after it, would still win).
    return writeLpoptionsDefault(path, name);
}

bool writeLpoptionsDefault(const QString &path, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))
        || name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('\t')) || name.contains(QChar(0)))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();

    // Run for another user (sudo with HOME kept), the file and its folder
    // must be that user's own and no link may lead elsewhere: a link there
    // would have root rewrite whatever it points at.
    const uid_t user = invokingUser();
    const bool elevated = geteuid() != user;
    if (elevated) {
        struct stat dir {};
        if (lstat(QFile::encodeName(folder).constData(), &dir) == 0
            && (!S_ISDIR(dir.st_mode) || (dir.st_uid != user && dir.st_uid != geteuid())))
            return false;
    }

    QByteArray old;
    struct stat info {};
    bool exists = false;
    QString target = path;
    struct stat link {};
    if (lstat(encoded.constData(), &link) == 0) {
        exists = true;
        if (S_ISLNK(link.st_mode)) {
            if (elevated || link.st_uid != geteuid())
                return false;
            target = QFileInfo(path).canonicalFilePath();
            if (target.isEmpty())
                return false;
        }
        // Never blocks: a FIFO or a device in the file's place is refused
        // below, after opening without waiting for a writer.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (target == path ? O_NOFOLLOW : 0));
        if (fd < 0)
            return false; // a file we cannot read is never rewritten from nothing
        bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        if (ok && (elevated || info.st_uid != geteuid()) && info.st_uid != user)
            ok = false;
        if (ok && info.st_size > MaxLpoptionsSize)
            ok = false;
        if (ok) {
            QFile in;
            ok = in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
            if (ok) {
                old = in.readAll();
                ok = in.error() == QFileDevice::NoError;
            }
        }
        ::close(fd);
        if (!ok)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    if (!exists && !QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Made by root for the user: the user's own, like the file.
        if (geteuid() == 0 && user != 0 && ::chown(QFile::encodeName(folder).constData(), user, gid_t(-1)) != 0)
            return false;
    }
    const QByteArray updated = withDefault(old, name.toUtf8());
    if (exists && updated == old)
        return true;
    return replaceFile(target, updated, exists ? &info : nullptr, user);
}

} // namespace CupsDestinations
