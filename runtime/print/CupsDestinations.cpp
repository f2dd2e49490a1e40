#include "CupsDestinations.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cups/cups.h>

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

QString lpoptionsPath()
{
    const QString home = QFile::decodeName(qgetenv("HOME"));
    return home.isEmpty() ? QString() : home + QStringLiteral("/.cups/lpoptions");
}

// The queue part of "queue/instance", which CUPS compares without regard to case.
bool sameDestination(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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
    // file, read after it, would still win). Other lines are kept as they are.
    QStringList lines;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'));
    existing.close();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    bool written = false;
    QStringList out;
    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2) {
            out.append(line);
            continue;
        }
        const QString keyword = words[0].toLower();
        const QString rest = trimmed.mid(trimmed.indexOf(words[1], words[0].size()) + words[1].size()).trimmed();
        const bool target = sameDestination(words[1], name);
        if (keyword == QLatin1String("default")) {
            if (target && !written) {
                out.append(QStringLiteral("Default ") + name + (rest.isEmpty() ? QString() : QLatin1Char(' ') + rest));
                written = true;
            } else if (!rest.isEmpty()) {
                out.append(QStringLiteral("Dest ") + words[1] + QLatin1Char(' ') + rest);
            }
        } else if (keyword == QLatin1String("dest") && target && !written) {
            out.append(QStringLiteral("Default ") + name + (rest.isEmpty() ? QString() : QLatin1Char(' ') + rest));
            written = true;
        } else {
            out.append(line);
        }
    }
    if (!written)
        out.append(QStringLiteral("Default ") + name);

    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write((out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

bool lastRequestFailed()
{
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace CupsDestinations
