// The default-printer write into ~/.cups/lpoptions on any file the user may
// have: afterwards, as libcups reads the file, exactly one Default line names
// the chosen printer, and every line that is not about a default keeps its
// bytes, in order.
//
// The print server is faked: the target's own cupsGetDests2() and
// cupsFreeDests() come before libcups's, so the writer sees three queues
// without any server running.
//
// Input: one byte choosing the queue, then the lpoptions file's bytes.

#include "CupsDestinations.h"
#include "FuzzSupport.h"

#include <QFile>
#include <QList>

#include <cups/cups.h>

namespace {
const char *const Queues[] = {"KovraA", "Kovra-B", "KovraA/draft"};
}

extern "C" int cupsGetDests2(http_t *, cups_dest_t **dests)
{
    const int count = int(std::size(Queues));
    auto *list = static_cast<cups_dest_t *>(calloc(size_t(count), sizeof(cups_dest_t)));
    for (int i = 0; i < count; ++i) {
        const QByteArray full(Queues[i]);
        const qsizetype slash = full.indexOf('/');
        list[i].name = strdup(full.left(slash < 0 ? full.size() : slash).constData());
        list[i].instance = slash < 0 ? nullptr : strdup(full.mid(slash + 1).constData());
        list[i].is_default = i == 0;
    }
    *dests = list;
    return count;
}

extern "C" void cupsFreeDests(int count, cups_dest_t *dests)
{
    for (int i = 0; i < count; ++i) {
        free(dests[i].name);
        free(dests[i].instance);
        cupsFreeOptions(dests[i].num_options, dests[i].options);
    }
    free(dests);
}

namespace {

// A line of the file: its text and the line end after it.
struct Line
{
    QByteArray text;
    QByteArray end;
};

// The lines as libcups reads the file: LF, CR and CRLF each end one, and so
// does a full 8192-byte buffer (8191 bytes and its NUL): the rest of a longer
// line is read as a line of its own, its line end left for the line after.
QList<Line> lines(const QByteArray &data)
{
    constexpr qsizetype Buffer = 8191;
    QList<Line> out;
    qsizetype at = 0;
    while (at < data.size()) {
        qsizetype stop = at;
        while (stop < data.size() && stop - at < Buffer && data[stop] != '\n' && data[stop] != '\r')
            ++stop;
        if (stop - at == Buffer) {
            out.append({data.mid(at, Buffer), {}});
            at = stop;
            continue;
        }
        qsizetype next = stop < data.size() ? stop + 1 : stop;
        if (stop < data.size() && data[stop] == '\r' && next < data.size() && data[next] == '\n')
            ++next;
        out.append({data.mid(at, stop - at), data.mid(stop, next - stop)});
        at = next;
    }
    return out;
}

// libcups's white space: ASCII only. A byte such as 0xA0 is part of a word
// (QChar::isSpace would take it for a no-break space).
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QList<QByteArray> words(const QByteArray &text)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        const qsizetype from = at;
        while (at < text.size() && !isSpace(text[at]))
            ++at;
        if (at > from)
            out.append(text.mid(from, at - from));
    }
    return out;
}

// What libcups makes of a line's text: it ends at a NUL, and a '#' starts a
// comment unless a backslash comes before it (the backslash then goes).
QByteArray readByLibcups(QByteArray text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    const qsizetype hash = text.indexOf('#');
    if (hash > 0 && text[hash - 1] == '\\')
        text.remove(hash - 1, 1);
    else if (hash >= 0)
        text.truncate(hash);
    return text;
}

// A line the writer may rewrite: its first word is Default or Dest.
bool aboutDefaults(const QByteArray &text)
{
    const QList<QByteArray> w = words(text);
    return !w.isEmpty() && (w[0].toLower() == "default" || w[0].toLower() == "dest");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("HOME", fuzz::scratch().toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    QDir().mkpath(fuzz::scratch() + QStringLiteral("/.cups"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QString queue = QString::fromLatin1(Queues[in.u8() % std::size(Queues)]);
    const QByteArray before = in.rest();
    const QString path = fuzz::scratch() + QStringLiteral("/.cups/lpoptions");
    {
        QFile out(path);
        fuzz::check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(before) == before.size(),
                    "scratch file written");
    }

    fuzz::check(CupsDestinations::setUserDefault(queue), "a known queue becomes the default");

    QFile back(path);
    fuzz::check(back.open(QIODevice::ReadOnly), "lpoptions is still there");
    const QByteArray after = back.readAll();

    // A Default line that names a printer (one without a name means nothing
    // to libcups). Today only blanks are taken to separate its words, while
    // libcups takes any white space, so "Default<TAB>other" is left beside
    // the new line.
    const bool tabbed = fuzz::known("lpoptions-blank-separated")
                        && (before.contains('\t') || before.contains('\v') || before.contains('\f'));
    int defaults = 0;
    for (const Line &line : lines(after)) {
        const QList<QByteArray> w = words(readByLibcups(line.text));
        if (w.size() < 2 || w[0].toLower() != "default")
            continue;
        ++defaults;
        fuzz::check(tabbed || w[1] == queue.toUtf8(), "the Default line names the queue", line.text);
    }
    fuzz::check(tabbed || defaults == 1, "exactly one Default line", after.left(300));

    // Today the file is read as text: carriage returns are dropped and bytes
    // that are not UTF-8 come back as U+FFFD.
    if (fuzz::known("lpoptions-text-mode") && (before.contains('\r') || QString::fromUtf8(before).toUtf8() != before))
        return 0;
    // Kept with its line end; only the file's last line may gain one.
    QList<Line> kept;
    for (const Line &line : lines(before))
        if (!aboutDefaults(line.text) && !words(line.text).isEmpty())
            kept.append(line);
    qsizetype next = 0;
    for (const Line &line : lines(after))
        if (next < kept.size() && line.text == kept[next].text && (kept[next].end.isEmpty() || line.end == kept[next].end))
            ++next;
    fuzz::check(next == kept.size(), "every other line keeps its bytes, in order",
                next < kept.size() ? kept[next].text : QByteArray());
    return 0;
}
