#include "CupsJobChoices.h"

#include "CupsPrinterInfo.h"

#include <QMap>

#include <algorithm>

#include <cups/cups.h>

namespace {

bool contains(const QList<JobChoice> &choices, const QByteArray &value)
{
    return std::any_of(choices.begin(), choices.end(), [&](const JobChoice &c) { return c.value == value; });
}

// IPP's own words for the three qualities, where the queue gives none of its own.
QString qualityWords(int quality)
{
    switch (quality) {
    case IPP_QUALITY_DRAFT: return QStringLiteral("Draft");
    case IPP_QUALITY_NORMAL: return QStringLiteral("Normal");
    case IPP_QUALITY_HIGH: return QStringLiteral("High");
    default: return QString::number(quality);
    }
}

// The queue's words for a value (from its driver's or its own strings);
// `fallback` when it has none but the value itself.
QString localized(cups_dest_t *dest, cups_dinfo_t *info, const char *option, const QByteArray &value,
                  const QString &fallback)
{
    const char *text = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, option, value.constData());
    const QString words = text ? QString::fromUtf8(text) : QString();
    return words.isEmpty() || words == QString::fromUtf8(value) ? fallback : words;
}

// The words a queue's driver gives the choices of one of its options
// ("*cupsPrintQuality High/Best Photo: ..."), read from the PPD the server
// keeps for a local queue; none for a queue without one.
QMap<QByteArray, QString> driverWords(const QString &destination, const QByteArray &option,
                                      QList<QByteArray> *order = nullptr)
{
    QMap<QByteArray, QString> words;
    const QByteArray ppd = CupsPrinterInfo::driverDescription(destination);
    const QByteArray lead = "*" + option + " ";
    for (const QByteArray &line : ppd.split('\n')) {
        if (!line.startsWith(lead))
            continue;
        const QByteArray rest = line.mid(lead.size());
        const int slash = rest.indexOf('/');
        const int colon = rest.indexOf(':');
        if (slash > 0 && colon > slash && !words.contains(rest.left(slash))) {
            words.insert(rest.left(slash), QString::fromUtf8(rest.mid(slash + 1, colon - slash - 1)).trimmed());
            if (order)
                order->append(rest.left(slash));
        }
    }
    return words;
}

// A driver that names its qualities (its cupsPrintQuality choices, which
// CUPS maps to print-quality) gives its own words; IPP's otherwise.
QString qualityText(cups_dest_t *dest, cups_dinfo_t *info, int quality, const QMap<QByteArray, QString> &driver)
{
    const QString ipp = qualityWords(quality);
    const QString fromIpp = localized(dest, info, CupsJobChoices::Quality, QByteArray::number(quality), ipp);
    if (fromIpp != ipp)
        return fromIpp;
    return driver.value(ipp.toLatin1(), ipp);
}

// "photographic-glossy" -> "Photographic glossy": readable when the queue names nothing.
QString fromKeyword(const QByteArray &keyword)
{
    QString s = QString::fromUtf8(keyword).replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

QByteArray defaultValue(cups_dest_t *dest, cups_dinfo_t *info, const char *option)
{
    ipp_attribute_t *a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, option);
    if (!a || ippGetCount(a) < 1)
        return {};
    if (ippGetValueTag(a) == IPP_TAG_ENUM || ippGetValueTag(a) == IPP_TAG_INTEGER)
        return QByteArray::number(ippGetInteger(a, 0));
    return QByteArray(ippGetString(a, 0, nullptr));
}

} // namespace

bool JobChoices::offersQuality(const QByteArray &value) const
{
    return contains(quality, value);
}

bool JobChoices::offersMediaType(const QByteArray &value) const
{
    return contains(mediaType, value);
}

namespace CupsJobChoices {

JobChoices read(const QString &destination)
{
    JobChoices choices;
    cups_dest_t *dest = CupsPrinterInfo::namedDestination(destination);
    if (!dest)
        return choices;
    cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        cupsFreeDests(1, dest);
        return choices;
    }
    choices.known = true;

    if (ipp_attribute_t *modes = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, ColourMode)) {
        choices.colour = false;
        for (int i = 0; i < ippGetCount(modes); ++i) {
            const QByteArray mode(ippGetString(modes, i, nullptr));
            if (mode == "color")
                choices.colour = true;
            else if (mode == "monochrome")
                choices.greyscale = true;
        }
        // A queue that prints grey only still takes its grey jobs.
        if (!choices.colour)
            choices.greyscale = true;
    }

    if (ipp_attribute_t *q = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, Quality)) {
        const QMap<QByteArray, QString> driver = ippGetCount(q) > 1 ? driverWords(destination, "cupsPrintQuality")
                                                                    : QMap<QByteArray, QString>();
        for (int i = 0; i < ippGetCount(q); ++i) {
            const int quality = ippGetInteger(q, i);
            const QByteArray value = QByteArray::number(quality);
            if (!contains(choices.quality, value))
                choices.quality.append(JobChoice{value, qualityText(dest, info, quality, driver)});
        }
    }
    choices.qualityDefault = defaultValue(dest, info, Quality);

    if (ipp_attribute_t *m = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, MediaType)) {
        // CUPS lists a driver's media types in the driver's own order, each
        // under its IPP name: the driver's words pair with them one for one.
        QList<QString> driver;
        QList<QByteArray> driverOrder;
        if (ippGetCount(m) > 1) {
            const QMap<QByteArray, QString> words = driverWords(destination, "MediaType", &driverOrder);
            for (const QByteArray &choice : std::as_const(driverOrder))
                driver.append(words.value(choice));
            if (driver.size() != ippGetCount(m))
                driver.clear();
        }
        for (int i = 0; i < ippGetCount(m); ++i) {
            const QByteArray value(ippGetString(m, i, nullptr));
            const QString fallback = i < driver.size() && !driver[i].isEmpty() ? driver[i] : fromKeyword(value);
            if (!value.isEmpty() && !contains(choices.mediaType, value))
                choices.mediaType.append(JobChoice{value, localized(dest, info, MediaType, value, fallback)});
        }
    }
    choices.mediaTypeDefault = defaultValue(dest, info, MediaType);

    if (ipp_attribute_t *c = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, Copies)) {
        int upper = 1;
        ippGetRange(c, 0, &upper);
        choices.maxCopies = std::max(1, upper);
    }

    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return choices;
}

} // namespace CupsJobChoices
