// The default-printer write into ~/.cups/lpoptions on any file the user may
// have: afterwards exactly one Default line names the chosen printer, and
// every line that is not about a default keeps its bytes, in order.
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

QList<QByteArray> lines(const QByteArray &data)
{
    QList<QByteArray> out = data.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// The first word, as libcups reads it: blanks separate.
QByteArray keyword(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    qsizetype end = 0;
    while (end < t.size() && !QChar::isSpace(uchar(t[end])))
        ++end;
    return t.left(end).toLower();
}

bool aboutDefaults(const QByteArray &line)
{
    const QByteArray k = keyword(line);
    return k == "default" || k == "dest";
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
    for (const QByteArray &line : lines(after)) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (keyword(line) != "default" || words.size() < 2)
            continue;
        ++defaults;
        fuzz::check(tabbed || words[1] == queue.toUtf8(), "the Default line names the queue", line);
    }
    fuzz::check(tabbed || defaults == 1, "exactly one Default line", after.left(300));

    // Today the file is read as text: carriage returns are dropped and bytes
    // that are not UTF-8 come back as U+FFFD.
    if (fuzz::known("lpoptions-text-mode") && (before.contains('\r') || QString::fromUtf8(before).toUtf8() != before))
        return 0;
    QList<QByteArray> kept;
    for (const QByteArray &line : lines(before))
        if (!aboutDefaults(line) && !line.trimmed().isEmpty())
            kept.append(line);
    qsizetype next = 0;
    for (const QByteArray &line : lines(after))
        if (next < kept.size() && line == kept[next])
            ++next;
    fuzz::check(next == kept.size(), "every other line keeps its bytes, in order",
                next < kept.size() ? kept[next] : QByteArray());
    return 0;
}
