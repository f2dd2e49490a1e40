#include "PrivateProfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <optional>

namespace {

// One line of the file as offsets into its bytes: [start, contentEnd) is the
// text without its line end, [contentEnd, end) the "\n" or "\r\n" (on the
// last line a lone "\r", or nothing).
struct Line
{
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

// Walks the lines of a profile's bytes without copying them.
class LineCursor
{
public:
    explicit LineCursor(const QByteArray &data)
        : m_data(data)
    {
        // An editor may have put a UTF-8 byte order mark before the first section.
        if (m_data.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    bool next(Line &line)
    {
        if (m_pos >= m_data.size())
            return false;
        line.start = m_pos;
        qsizetype newline = m_data.indexOf('\n', m_pos);
        if (newline < 0) {
            // A lone CR ending the file is read as the line end it becomes
            // once a write appends the LF: the value reads the same before
            // and after.
            line.end = m_data.size();
            line.contentEnd = (line.end > m_pos && m_data.endsWith('\r')) ? line.end - 1 : line.end;
        } else {
            line.end = newline + 1;
            line.contentEnd = (newline > m_pos && m_data[newline - 1] == '\r') ? newline - 1 : newline;
        }
        m_pos = line.end;
        return true;
    }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

bool sameName(QByteArrayView stored, const QString &wanted)
{
    return QString::fromUtf8(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// What a line is, read the way the profile calls read it.
struct Parsed
{
    enum Kind { Other, Section, Key } kind = Other;
    QByteArrayView name;        // section or key name, trimmed
    qsizetype valueStart = -1;  // offset of the value's first byte; -1 when the line has no "="
};

Parsed parse(const QByteArray &data, const Line &line)
{
    Parsed p;
    const QByteArrayView content(data.constData() + line.start, line.contentEnd - line.start);
    const QByteArrayView text = trimmed(content);
    if (text.isEmpty() || text.front() == ';')
        return p;
    if (text.front() == '[') {
        p.kind = Parsed::Section;
        const qsizetype close = text.indexOf(']');
        p.name = trimmed(close < 0 ? text.sliced(1) : text.sliced(1, close - 1));
        return p;
    }
    p.kind = Parsed::Key;
    const qsizetype equals = content.indexOf('=');
    if (equals < 0) {
        p.name = text;
    } else {
        p.name = trimmed(content.first(equals));
        p.valueStart = line.start + equals + 1;
    }
    return p;
}

// Where a key sits in the file, or where a new one would go.
struct Location
{
    bool sectionFound = false;
    std::optional<Line> keyLine;     // the key's first line in the first matching section
    Line lastSectionLine;            // the section's last non-blank line (its header at least)
};

Location locate(const QByteArray &data, const QString &section, const QString &key)
{
    Location where;
    LineCursor cursor(data);
    Line line;
    bool inSection = false;
    while (cursor.next(line)) {
        const Parsed p = parse(data, line);
        if (p.kind == Parsed::Section) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = sameName(p.name, section);
            if (inSection) {
                where.sectionFound = true;
                where.lastSectionLine = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (line.contentEnd > line.start && !trimmed(QByteArrayView(data.constData() + line.start,
                                                                     line.contentEnd - line.start)).isEmpty())
            where.lastSectionLine = line;
        if (p.kind == Parsed::Key && sameName(p.name, key)) {
            where.keyLine = line;
            break;
        }
    }
    return where;
}


bool fitsOnLine(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QChar(0));
}

// A name led by U+FEFF could never be found again: the reader takes that
// character for a byte order mark and drops it.
bool startsWithByteOrderMark(const QString &name)
{
    return name.startsWith(QChar(0xFEFF));
}

bool validSection(const QString &section)
{
    const QString name = section.trimmed();
    return !name.isEmpty() && fitsOnLine(section) && !section.contains(QLatin1Char(']'))
           && !startsWithByteOrderMark(name);
}

bool validKey(const QString &key)
{
    const QString name = key.trimmed();
    return !name.isEmpty() && fitsOnLine(key) && !key.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char('['))
           && !name.startsWith(QLatin1Char(';')) && !startsWithByteOrderMark(name);
}

// Long enough for any other copy's write to end; a lock left by a copy that
// died is taken over at once.
constexpr int LockWait = 10000;

QString lockPath(const QString &file)
{
    return file + QStringLiteral(".lock");
}

// Why the last write failed, for the one message the user gets.
QString lastWriteError;

bool fail(const QString &why)
{
    lastWriteError = why;
    return false;
}

// Whether a lock file names a holder: "pid\nprogram\nhost\n" and maybe more
// lines, as the lock class of every Qt version writes it.
bool namesHolder(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // gone, or not ours to judge
    const QList<QByteArray> lines = f.read(4096).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).toLongLong(&ok);
    return ok && pid > 0 && lines.size() >= 3;
}

// Takes the lock within LockWait. A lock file whose holder cannot be read
// (empty, garbage, cut off) is stale: its writer died before writing it,
// or it is not a lock at all. Checked twice a moment apart, so a writer
// caught between creating its lock and filling it is not robbed of it.
bool takeLock(QLockFile &lock, const QString &path)
{
    QElapsedTimer waited;
    waited.start();
    bool unreadableBefore = false;
    while (true) {
        if (lock.tryLock(50))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return fail(QStringLiteral("its lock file %1 cannot be made").arg(path));
        const bool unreadable = !namesHolder(path);
        if (unreadable && unreadableBefore)
            lock.removeStaleLockFile();
        unreadableBefore = unreadable;
        if (waited.elapsed() >= LockWait)
            return fail(QStringLiteral("another program holds its lock file %1").arg(path));
    }
}

// A last line ending in a lone CR is not ended for a reader that splits at
// LF: whatever is appended would join that line.
void endLastLine(QByteArray &data, const QByteArray &eol)
{
    if (data.isEmpty() || data.endsWith('\n'))
        return;
    // The CR stays: with an LF after it the line ends as CRLF lines do.
    data.append(data.endsWith('\r') ? QByteArray("\n") : eol);
}

// Sets one key in the bytes; false when they already hold that value.
bool applyEntry(QByteArray &data, const QString &sectionName, const QString &keyName, const QString &value)
{
    // New lines end the way the file's lines already do.
    const QByteArray eol = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray entry = keyName.toUtf8() + '=' + value.toUtf8();

    QByteArray out;
    const Location where = locate(data, sectionName, keyName);
    if (where.keyLine) {
        const Line &line = *where.keyLine;
        const Parsed p = parse(data, line);
        QByteArray replaced = p.valueStart < 0
                                  ? QByteArray(data.constData() + line.start, line.contentEnd - line.start) + '='
                                  : QByteArray(data.constData() + line.start, p.valueStart - line.start);
        replaced += value.toUtf8();
        const QByteArrayView current(data.constData() + line.start, line.contentEnd - line.start);
        if (current == replaced)
            return false;
        out.reserve(data.size() + replaced.size());
        out.append(data.constData(), line.start);
        out.append(replaced);
        out.append(data.constData() + line.contentEnd, data.size() - line.contentEnd);
    } else if (where.sectionFound) {
        const Line &after = where.lastSectionLine;
        if (after.end == data.size()) {
            // The section's last line is the file's last: end it first.
            out = data;
            endLastLine(out, eol);
            out.append(entry);
            out.append(eol);
        } else {
            out.reserve(data.size() + entry.size() + 2);
            out.append(data.constData(), after.end);
            out.append(entry);
            out.append(eol);
            out.append(data.constData() + after.end, data.size() - after.end);
        }
    } else {
        out = data;
        endLastLine(out, eol);
        if (!out.isEmpty() && !out.endsWith(eol + eol) && out != eol)
            out.append(eol); // a blank line between sections, as the classic writer leaves
        out.append('[' + sectionName.toUtf8() + ']');
        out.append(eol);
        out.append(entry);
        out.append(eol);
    }
    data = std::move(out);
    return true;
}

std::optional<QByteArray> readAll(const QString &file)
{
    QFile in(file);
    if (!in.exists())
        return QByteArray();
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace

namespace Profile {

int GetPrivateProfileString(const QString &section, const QString &key, const QString &defaultValue,
                            QString &buffer, int size, const QString &file)
{
    if (size > buffer.size())
        size = int(buffer.size());
    if (size <= 0)
        return 0;

    QString value = defaultValue;
    QFile in(file);
    if (QFileInfo(file).isFile() && in.open(QIODevice::ReadOnly)) {
        const QByteArray data = in.readAll();
        const Location where = locate(data, section.trimmed(), key.trimmed());
        if (where.keyLine) {
            const Line &line = *where.keyLine;
            const Parsed p = parse(data, line);
            // A value may begin with U+FEFF: decoded as text, not as a file's
            // byte order mark, so it reads back as it was written.
            QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            value = p.valueStart < 0
                ? QString()
                : decode(QByteArrayView(data.constData() + p.valueStart, line.contentEnd - p.valueStart));
        }
    }

    // A value is a string of text: a NUL stored in the file ends it.
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);

    qsizetype length = qMin<qsizetype>(value.size(), size - 1);
    // Never keep half of a character that takes two UTF-16 units.
    if (length > 0 && length < value.size() && value[length - 1].isHighSurrogate())
        --length;
    for (qsizetype i = 0; i < length; ++i)
        buffer[i] = value[i];
    buffer[length] = QChar(0);
    return int(length);
}

QString readString(const QString &section, const QString &key, const QString &defaultValue, const QString &file,
                   int size)
{
    QString buffer(qMax(size, 1), QChar(0));
    return buffer.left(GetPrivateProfileString(section, key, defaultValue, buffer, size, file));
}

bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &file)
{
    return WritePrivateProfileStrings(section, {{key, value}}, file);
}

bool WritePrivateProfileStrings(const QString &section, const QList<std::pair<QString, QString>> &entries,
                                const QString &file)
{
    lastWriteError.clear();
    const QString sectionName = section.trimmed();
    if (!validSection(section))
        return false;
    // As separate calls would: a refused entry is left out, the others go in.
    QList<std::pair<QString, QString>> accepted;
    for (const auto &[key, value] : entries)
        if (validKey(key) && fitsOnLine(value))
            accepted.append({key.trimmed(), value});
    const bool allAccepted = accepted.size() == entries.size();
    if (accepted.isEmpty())
        return false;

    // Another copy of the program closing at the same moment would otherwise
    // read the same old file and its rename would drop this one's keys.
    QLockFile lock(lockPath(file));
    if (!takeLock(lock, lockPath(file)))
        return false;

    // A file that exists but cannot be read is left alone: rewriting it from
    // nothing would lose every other line in it.
    const std::optional<QByteArray> old = readAll(file);
    if (!old)
        return fail(QStringLiteral("%1 cannot be read").arg(file));

    QByteArray data = *old;
    bool changed = false;
    for (const auto &[key, value] : std::as_const(accepted))
        changed = applyEntry(data, sectionName, key, value) || changed;
    if (!changed)
        return allAccepted;

    // Written aside and renamed into place: a crash or a full disk leaves the
    // old file whole. QSaveFile keeps the old file's permissions and follows
    // a symbolic link to the file it names.
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1 cannot be written: %2").arg(file, save.errorString()));
    if (save.write(data) != data.size()) {
        const QString why = save.errorString();
        save.cancelWriting();
        return fail(QStringLiteral("%1 cannot be written: %2").arg(file, why));
    }
    if (!save.commit())
        return fail(QStringLiteral("%1 cannot be written: %2").arg(file, save.errorString()));
    lastWriteError.clear();
    return allAccepted;
}

QString LastWriteError()
{
    return lastWriteError;
}

int RemoveStaleWrites(const QString &file, const QDateTime &startedAt)
{
    // Every writer holds the lock while its file aside exists, so with the
    // lock held any such file is what a killed write left behind.
    QLockFile lock(lockPath(file));
    if (!lock.tryLock(0))
        return 0;
    const QFileInfo target(file);
    QDir folder = target.absoluteDir();
    const QRegularExpression aside(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    int removed = 0;
    const QFileInfoList candidates =
        folder.entryInfoList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &candidate : candidates) {
        if (!aside.match(candidate.fileName()).hasMatch() || candidate.isSymLink() || !candidate.isFile())
            continue;
        if (candidate.lastModified() >= startedAt)
            continue;
        if (QFile::remove(candidate.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace Profile
