// The profile-file writer on any file and any names: a value it says it wrote
// reads back, through the program's reader and through one of the target's
// own that knows the file's rules (first section and key of a name, without
// regard to case), every other key keeps its value, and every line the write
// had no business with keeps its bytes.
//
// Input: section NUL key NUL value NUL other-section NUL other-key NUL file bytes.

#include "FuzzSupport.h"
#include "PrivateProfile.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <optional>

namespace {

QString read(const QString &section, const QString &key, const QString &file)
{
    QString buffer(4096, QLatin1Char('*'));
    const int n = Profile::GetPrivateProfileString(section, key, QStringLiteral("\x01missing"), buffer, int(buffer.size()),
                                                   file);
    fuzz::check(n >= 0 && n < buffer.size() && buffer[n] == QChar(0), "the read leaves a NUL after what it copied");
    return buffer.left(n);
}

// Lines with their line ends, as they sit in the file.
QList<QByteArray> lines(const QByteArray &data)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype nl = data.indexOf('\n', at);
        const qsizetype end = nl < 0 ? data.size() : nl + 1;
        out.append(data.mid(at, end - at));
        at = end;
    }
    return out;
}

// UTF-8 as it is, a leading byte order mark kept: QString::fromUtf8 would
// drop it, and names starting with U+FEFF are among the cases to try.
QString text(const QByteArray &bytes)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decode(bytes);
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A stored name loses its blanks (spaces and tabs) only; the name asked for
// is trimmed of any white space, as the calls trim what they are given.
bool storedNameIs(const QByteArray &stored, const QString &wanted)
{
    return QString::fromUtf8(stored).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

QByteArray blanksOff(QByteArray t)
{
    while (!t.isEmpty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove(0, 1);
    while (!t.isEmpty() && (t.back() == ' ' || t.back() == '\t'))
        t.chop(1);
    return t;
}

// The file's rules, read here and not through the program: lines end at LF
// (a CR before it, or ending the file, is no part of the line); a line led
// by "[" names a section up to its "]"; in the first section of the name,
// without regard to case, the first "key=" line of the name gives the
// value: every byte after its "=". Empty and ";" lines are nothing.
std::optional<QByteArray> independentRead(QByteArray data, const QString &section, const QString &key)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    bool inSection = false;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray t = blanksOff(line);
        if (t.isEmpty() || t.front() == ';')
            continue;
        if (t.front() == '[') {
            if (inSection)
                return std::nullopt;
            const qsizetype close = t.indexOf(']');
            inSection = storedNameIs(blanksOff(close < 0 ? t.mid(1) : t.mid(1, close - 1)), section);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals < 0)
            continue;
        if (storedNameIs(blanksOff(line.left(equals)), key))
            return line.mid(equals + 1);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QString section = text(in.field());
    const QString key = text(in.field());
    const QString value = text(in.field());
    const QString otherSection = text(in.field());
    const QString otherKey = text(in.field());
    const QByteArray before = in.rest();

    const QString file = fuzz::scratch() + QStringLiteral("/profile.ini");
    {
        QFile out(file);
        fuzz::check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(before) == before.size(),
                    "scratch file written");
    }
    const QString otherBefore = read(otherSection, otherKey, file);

    const bool written = Profile::WritePrivateProfileString(section, key, value, file);

    QFile back(file);
    fuzz::check(back.open(QIODevice::ReadOnly), "the file is still there");
    const QByteArray after = back.readAll();
    back.close();
    if (!written) {
        fuzz::check(after == before, "a refused write leaves the file as it was");
        return 0;
    }

    // Names starting with U+FEFF are written today and cannot be read back.
    const bool bomName = section.trimmed().startsWith(QChar(0xFEFF)) || key.trimmed().startsWith(QChar(0xFEFF));
    // A value starting with U+FEFF comes back without it (read through
    // QString::fromUtf8, which drops a byte order mark).
    const bool bomValue = value.startsWith(QChar(0xFEFF));
    const bool skipReadBack = (fuzz::known("profile-unreadable-names") && bomName)
                              || (fuzz::known("profile-bom-value") && bomValue);
    if (!skipReadBack && value.size() < 4000)
        fuzz::check(read(section, key, file) == value, "a value written reads back",
                    (section + QLatin1Char('|') + key + QLatin1Char('|') + value).toUtf8());
    if (!skipReadBack) {
        const std::optional<QByteArray> theirs = independentRead(after, section, key);
        fuzz::check(theirs && *theirs == value.toUtf8(), "the value is where the file's rules look for it",
                    (section + QLatin1Char('|') + key + QLatin1Char('|') + value).toUtf8());
    }
    if (!sameName(section, otherSection) || !sameName(key, otherKey))
        fuzz::check(read(otherSection, otherKey, file) == otherBefore, "another key keeps its value",
                    (otherSection + QLatin1Char('|') + otherKey).toUtf8());

    // Every line before and after the one place that changed is kept byte
    // for byte: at most one line is rewritten (the key's, or the unterminated
    // last line that gets its line end), and at most a blank line, a section
    // header and the key are added.
    const QList<QByteArray> old = lines(before), now = lines(after);
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head
           && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const qsizetype oldChanged = old.size() - head - tail;
    const qsizetype newChanged = now.size() - head - tail;
    fuzz::check(oldChanged <= 1, "no more than one line of the file is rewritten", before.left(200));
    fuzz::check(newChanged <= 4, "no more than a section and a key are added", after.left(200));
    if (oldChanged == 1) {
        const QByteArray &was = old[head];
        const QByteArray &is = now[head];
        // The rewritten line keeps its line end, or gains one.
        const bool keepsEnd = was.endsWith('\n') ? is.endsWith(was.endsWith("\r\n") ? "\r\n" : "\n")
                                                 : true;
        fuzz::check(keepsEnd, "a rewritten line keeps its line end", was + " -> " + is);
    }
    return 0;
}
