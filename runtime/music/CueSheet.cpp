#include "CueSheet.h"

#include "AudioTags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace CueSheet {

namespace {

constexpr qint64 MaxSheetBytes = 1 << 20; // real sheets are a few kilobytes
constexpr int MaxWarnings = 20;

bool blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimmed(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

// The rest of a line as a value: quoted (to the line's last quote, so a
// quote inside survives) or, unquoted, as it stands.
QString value(QStringView rest, QStringView *after = nullptr)
{
    rest = trimmed(rest);
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype close = rest.lastIndexOf(QLatin1Char('"'));
        if (close > 0) {
            if (after)
                *after = trimmed(rest.mid(close + 1));
            return rest.mid(1, close - 1).toString();
        }
        return rest.mid(1).toString(); // never closed: to the end of the line
    }
    return rest.toString();
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// "mm:ss:ff" as frames; -1 when it is not one.
qint64 frames(QStringView s)
{
    const auto parts = s.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    qint64 v[3];
    for (int i = 0; i < 3; ++i) {
        if (parts[i].isEmpty() || parts[i].size() > (i == 0 ? 4 : 2))
            return -1;
        for (QChar c : parts[i])
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
        v[i] = parts[i].toLongLong();
    }
    if (v[1] >= 60 || v[2] >= FramesPerSecond)
        return -1;
    return (v[0] * 60 + v[1]) * FramesPerSecond + v[2];
}

QString stamp(qint64 f)
{
    const qint64 ff = f % FramesPerSecond, s = f / FramesPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(ff, 2, 10, QLatin1Char('0'));
}

void lengths(Sheet &sheet, const std::function<qint64(const QString &)> &fileLength)
{
    for (qsizetype i = 0; i < sheet.tracks.size(); ++i) {
        Track &t = sheet.tracks[i];
        t.lengthMs = 0;
        if (t.startFrames < 0)
            continue;
        const bool lastOfFile = i + 1 == sheet.tracks.size() || sheet.tracks[i + 1].file != t.file;
        if (!lastOfFile) {
            const qint64 next = sheet.tracks[i + 1].startFrames;
            if (next > t.startFrames)
                t.lengthMs = (next - t.startFrames) * 1000 / FramesPerSecond;
        } else if (fileLength) {
            const qint64 end = fileLength(t.file);
            const qint64 start = t.startFrames * 1000 / FramesPerSecond;
            if (end > start)
                t.lengthMs = end - start;
        }
    }
}

} // namespace

Parsed parse(const QByteArray &bytes, const std::function<qint64(const QString &)> &fileLength)
{
    Parsed out;
    const QString text = decode(bytes);
    QString file;
    bool inTrack = false;  // later TITLE/PERFORMER lines belong to a track
    bool skipping = false; // ... to a track that was not taken
    int lineNo = 0;
    auto warn = [&](const QString &what) {
        if (out.warnings.size() < MaxWarnings)
            out.warnings.append(QStringLiteral("Line %1 of the CUE sheet was read past: %2.").arg(lineNo).arg(what));
    };
    for (QStringView line : QStringView(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        ++lineNo;
        line = trimmed(line);
        qsizetype space = 0;
        while (space < line.size() && !blank(line[space]))
            ++space;
        const QString command = line.left(space).toString().toUpper();
        const QStringView rest = line.mid(space);
        if (command == QLatin1String("TITLE") || command == QLatin1String("PERFORMER")) {
            const QString v = value(rest);
            if (skipping)
                continue;
            const bool title = command == QLatin1String("TITLE");
            if (inTrack)
                (title ? out.sheet.tracks.back().title : out.sheet.tracks.back().performer) = v;
            else
                (title ? out.sheet.title : out.sheet.performer) = v;
        } else if (command == QLatin1String("FILE")) {
            QStringView after;
            const QStringView r = trimmed(rest);
            if (r.startsWith(QLatin1Char('"'))) {
                file = value(r, &after);
            } else {
                // FILE name with spaces.wav WAVE: the last word is the type.
                const qsizetype lastSpace = std::max(r.lastIndexOf(QLatin1Char(' ')), r.lastIndexOf(QLatin1Char('\t')));
                file = lastSpace > 0 ? trimmed(r.left(lastSpace)).toString() : r.toString();
            }
        } else if (command == QLatin1String("TRACK")) {
            const auto words = trimmed(rest).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool numberOk = false;
            const int number = words.isEmpty() ? 0 : words[0].toInt(&numberOk);
            const bool audio = words.size() >= 2 && words[1].compare(QLatin1String("AUDIO"), Qt::CaseInsensitive) == 0;
            inTrack = true;
            skipping = true;
            if (!numberOk || number < 1 || number > 99)
                warn(QStringLiteral("no track number from 1 to 99"));
            else if (!out.sheet.tracks.isEmpty() && number <= out.sheet.tracks.back().number)
                warn(QStringLiteral("track %1 comes after track %2").arg(number).arg(out.sheet.tracks.back().number));
            else if (audio) {
                Track t;
                t.number = number;
                t.file = file;
                out.sheet.tracks.append(t);
                skipping = false;
            }
        } else if (command == QLatin1String("INDEX")) {
            if (!inTrack || skipping)
                continue;
            const auto words = trimmed(rest).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() != 2 || words[0].toInt() != 1)
                continue; // INDEX 00 (the pregap) and others: not where the track starts
            const qint64 f = frames(words[1]);
            Track &t = out.sheet.tracks.back();
            if (f < 0)
                warn(QStringLiteral("“%1” is not a time mm:ss:ff").arg(words[1].toString()));
            else if (t.startFrames < 0)
                t.startFrames = f;
        }
    }
    if (out.sheet.tracks.isEmpty()) {
        out.error = QStringLiteral("The CUE sheet holds no audio tracks.");
        return out;
    }
    lengths(out.sheet, fileLength);
    return out;
}

Parsed readFile(const QString &path)
{
    QFile f(path);
    const QString name = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly)) {
        Parsed p;
        p.error = QStringLiteral("“%1” could not be read.").arg(name);
        return p;
    }
    if (f.size() > MaxSheetBytes) {
        Parsed p;
        p.error = QStringLiteral("“%1” is too large to be a CUE sheet.").arg(name);
        return p;
    }
    const QDir dir = QFileInfo(path).absoluteDir();
    // The sheet may name the WAV it was made from while the folder holds
    // the FLAC encoded from it: the same name with another audio extension counts.
    auto audioFile = [dir](const QString &file) {
        // Sheets made on other systems may give a whole path, with either slash.
        const QString plain = file.mid(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1);
        if (plain.isEmpty())
            return QString();
        if (dir.exists(plain))
            return dir.filePath(plain);
        const QString base = QFileInfo(plain).completeBaseName();
        for (const QString &entry : dir.entryList(QDir::Files))
            if (QFileInfo(entry).completeBaseName().compare(base, Qt::CaseInsensitive) == 0
                && AudioTags::extensions().contains(QFileInfo(entry).suffix().toLower()))
                return dir.filePath(entry);
        return QString();
    };
    return parse(f.readAll(), [audioFile](const QString &file) {
        const QString p = audioFile(file);
        return p.isEmpty() ? qint64(0) : AudioTags::lengthOf(p);
    });
}

QByteArray serialise(const Sheet &sheet)
{
    QString s;
    auto quoted = [](const QString &v) { return QLatin1Char('"') + v + QLatin1Char('"'); };
    s += QStringLiteral("PERFORMER ") + quoted(sheet.performer) + QLatin1Char('\n');
    s += QStringLiteral("TITLE ") + quoted(sheet.title) + QLatin1Char('\n');
    QString file;
    for (const Track &t : sheet.tracks) {
        if (t.file != file) {
            s += QStringLiteral("FILE ") + quoted(t.file) + QStringLiteral(" WAVE\n");
            file = t.file;
        }
        s += QStringLiteral("  TRACK %1 AUDIO\n").arg(t.number, 2, 10, QLatin1Char('0'));
        s += QStringLiteral("    TITLE ") + quoted(t.title) + QLatin1Char('\n');
        s += QStringLiteral("    PERFORMER ") + quoted(t.performer) + QLatin1Char('\n');
        if (t.startFrames >= 0)
            s += QStringLiteral("    INDEX 01 ") + stamp(t.startFrames) + QLatin1Char('\n');
    }
    return s.toUtf8();
}

AlbumInfo toAlbum(const Sheet &sheet)
{
    AlbumInfo album;
    album.title = sheet.title;
    QSet<QString> performers;
    for (const Track &t : sheet.tracks)
        if (!t.performer.isEmpty())
            performers.insert(t.performer);
    album.variousArtists = performers.size() > 1;
    if (!sheet.performer.isEmpty())
        album.artist = sheet.performer;
    else if (performers.size() == 1)
        album.artist = *performers.begin();
    else if (album.variousArtists)
        album.artist = QString::fromLatin1(AlbumWords::VariousArtists);
    DiscInfo disc;
    for (const Track &t : sheet.tracks)
        disc.tracks.append({t.number, t.title, t.performer.isEmpty() ? album.artist : t.performer, t.lengthMs});
    album.discs.append(disc);
    return album;
}

} // namespace CueSheet
