#include "CupsPrinterInfo.h"

#include "PaperSizes.h"

#include <QSizeF>
#include <QTemporaryFile>
#include <QStringList>

#include <algorithm>

#include <cups/cups.h>

namespace CupsPrinterInfo {

namespace {

constexpr double PointsPerHundredthMm = 72.0 / 2540.0;

int paperOf(const cups_size_t &size)
{
    return PaperSizes::fromPageSize(QPageSize(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter));
}

// A side a printer states below zero (its answer is broken) is no border:
// a negative one would lay the cover out past the sheet's edge.
QMarginsF marginsOf(const cups_size_t &size)
{
    const auto side = [](int hundredthsMm) { return std::max(0, hundredthsMm) * PointsPerHundredthMm; };
    return QMarginsF(side(size.left), side(size.top), side(size.right), side(size.bottom));
}

// The reasons CUPS gives as keywords, in words; others as CUPS spells them.
QString reasonText(const QString &keyword)
{
    QString k = keyword;
    for (const char *suffix : {"-error", "-warning", "-report"})
        if (k.endsWith(QLatin1String(suffix)))
            k.chop(int(qstrlen(suffix)));
    static const struct { const char *keyword; const char *text; } texts[] = {
        {"media-empty", "Out of paper"}, {"media-needed", "Out of paper"}, {"media-jam", "Paper jam"},
        {"toner-empty", "Out of toner"}, {"marker-supply-empty", "Out of ink"}, {"door-open", "A door is open"},
        {"cover-open", "A cover is open"}, {"offline", "Offline"}, {"paused", "Paused"},
        {"connecting-to-device", "Connecting"}, {"shutdown", "Shut down"},
    };
    for (const auto &t : texts)
        if (k == QLatin1String(t.keyword))
            return QString::fromLatin1(t.text);
    return k;
}

void readState(const char *name, const QByteArray &printerUri, PrinterCapabilities &caps)
{
    http_t *http = CUPS_HTTP_DEFAULT;
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    if (!printerUri.isEmpty())
        qstrncpy(uri, printerUri.constData(), sizeof uri);
    else
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                         "printer-is-accepting-jobs", "media-default", "media-source-supported",
                                         "media-type-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t *response = cupsDoRequest(http, request, "/");
    if (!response)
        return;
    stateFrom(response, caps);
    ippDelete(response);
}

} // namespace

void stateFrom(ipp_t *response, PrinterCapabilities &caps)
{
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        caps.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        caps.accepting = ippGetBoolean(a, 0) != 0;
    QString message;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
    QStringList reasons;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const QString r = QString::fromUtf8(ippGetString(a, i, nullptr));
            // "paused" says no more than that the printer is stopped.
            if (r != QLatin1String("none") && r != QLatin1String("paused"))
                reasons.append(reasonText(r));
        }
    }
    // The administrator's own words first, then the reasons they do not already say.
    QStringList parts;
    if (!message.isEmpty())
        parts.append(message);
    for (const QString &r : std::as_const(reasons))
        if (!message.contains(r, Qt::CaseInsensitive) && !parts.contains(r))
            parts.append(r);
    caps.stateMessage = parts.join(QStringLiteral(", "));
    for (const char *attribute : {"media-source-supported", "media-type-supported"})
        if (ipp_attribute_t *a = ippFindAttribute(response, attribute, IPP_TAG_ZERO))
            for (int i = 0; i < ippGetCount(a); ++i)
                if (const QString keyword = QString::fromUtf8(ippGetString(a, i, nullptr));
                    !caps.discTray && PrinterCapabilities::isDiscKeyword(keyword)) {
                    caps.discTray = true;
                    // Asked for by the attribute's own name: "media-source" of "media-source-supported".
                    caps.discAttribute = QString::fromLatin1(attribute).remove(QLatin1String("-supported"));
                    caps.discKeyword = keyword;
                }
    if (ipp_attribute_t *a = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
        const char *media = ippGetString(a, 0, nullptr);
        if (media) {
            if (pwg_media_t *pwg = pwgMediaForPWG(media))
                caps.defaultPaper = PaperSizes::fromPageSize(
                    QPageSize(QSizeF(pwg->width / 100.0, pwg->length / 100.0), QPageSize::Millimeter));
        }
    }
}

namespace {

// A driver that lays a paper out on a sheet of its own size (a PPD's A4 of
// 595 x 842 points, where the paper is 595.276 x 841.890): the print
// system centres a page of another size on that sheet, so the job's page
// must be the driver's sheet for the border to fall where the driver says.
void driverSheets(const QString &destination, PrinterCapabilities &caps)
{
    const QByteArray ppd = driverDescription(destination);
    if (!ppd.isEmpty())
        sheetsFromDriver(ppd, caps);
}

} // namespace

void sheetsFromDriver(const QByteArray &ppd, PrinterCapabilities &caps)
{
    for (const QByteArray &line : ppd.split('\n')) {
        if (!line.startsWith("*PaperDimension "))
            continue;
        const int quote = line.indexOf('"');
        const QList<QByteArray> numbers = line.mid(quote + 1, line.lastIndexOf('"') - quote - 1).simplified().split(' ');
        bool okW = false, okH = false;
        const double w = numbers.value(0).toDouble(&okW), h = numbers.value(1).toDouble(&okH);
        if (quote < 0 || numbers.size() != 2 || !okW || !okH || !(w > 0) || !(h > 0))
            continue;
        const int paper = PaperSizes::fromPageSize(QPageSize(QSizeF(w, h), QPageSize::Point));
        for (PaperOffer &offer : caps.papers)
            if (offer.paper == paper && offer.sheet.isEmpty())
                offer.sheet = QSizeF(w, h);
    }
}

void addMedia(const cups_size_t &size, PrinterCapabilities &caps)
{
    const int paper = paperOf(size);
    if (paper == 0)
        return;
    const QMarginsF m = marginsOf(size);
    for (PaperOffer &offer : caps.papers) {
        if (offer.paper != paper)
            continue;
        // A borderless variant of the same sheet: keep the border the
        // printer prints with by default.
        if (m.left() + m.top() + m.right() + m.bottom()
            > offer.margins.left() + offer.margins.top() + offer.margins.right() + offer.margins.bottom())
            offer.margins = m;
        return;
    }
    caps.papers.append(PaperOffer{paper, m});
}

double finestDpi(ipp_attribute_t *resolution)
{
    double dpi = 0;
    for (int i = 0; resolution && i < ippGetCount(resolution); ++i) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = ippGetResolution(resolution, i, &y, &units);
        dpi = std::max(dpi, units == IPP_RES_PER_CM ? x * 2.54 : double(x));
    }
    return dpi;
}

QMarginsF typicalMargins()
{
    return QMarginsF(18, 36, 18, 36);
}

PrinterCapabilities fileCapabilities()
{
    PrinterCapabilities caps;
    caps.isFile = true;
    for (int paper : {PaperSizes::Letter, PaperSizes::Legal, PaperSizes::A4})
        caps.papers.append(PaperOffer{paper, typicalMargins()});
    return caps;
}

cups_dest_s *namedDestination(const QString &destination)
{
    const QByteArray full = destination.toUtf8();
    const int slash = full.indexOf('/');
    const QByteArray name = slash < 0 ? full : full.left(slash);
    const QByteArray instance = slash < 0 ? QByteArray() : full.mid(slash + 1);
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
}

PrinterCapabilities read(const QString &destination)
{
    PrinterCapabilities caps;
    if (destination.isEmpty())
        return caps;
    cups_dest_t *dest = namedDestination(destination);
    if (!dest)
        return caps;
    caps.name = destination;
    if (cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
        for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
                continue;
            addMedia(size, caps);
        }
        driverSheets(destination, caps);
        cups_size_t def{};
        if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &def))
            caps.defaultPaper = paperOf(def);
        ipp_attribute_t *resolution = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
        if (!resolution)
            resolution = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
        caps.dpi = std::max(caps.dpi, finestDpi(resolution));
        cupsFreeDestInfo(info);
    }
    const QString accepting = QString::fromUtf8(cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options));
    caps.accepting = accepting.isEmpty() || accepting == QLatin1String("true") || accepting == QLatin1String("1");
    const QByteArray printerUri(cupsGetOption("printer-uri-supported", dest->num_options, dest->options));
    cupsFreeDests(1, dest);
    // The job default set on the server wins over the driver's default page size.
    const int driverDefault = caps.defaultPaper;
    caps.defaultPaper = 0;
    // The queue's own name, without an instance: its state is the queue's.
    const QByteArray queue = destination.section(QLatin1Char('/'), 0, 0).toUtf8();
    readState(queue.constData(), printerUri, caps);
    if (caps.defaultPaper == 0)
        caps.defaultPaper = driverDefault;
    return caps;
}

PaperOffer layoutOn(const PrinterCapabilities &printer, int paper)
{
    if (const PaperOffer *offer = printer.offer(paper))
        return *offer;
    return PaperOffer{paper, typicalMargins(), {}};
}

QByteArray driverDescription(const QString &destination)
{
    QTemporaryFile file;
    if (destination.isEmpty() || !file.open())
        return {};
    const QByteArray resource = "/printers/" + destination.section(QLatin1Char('/'), 0, 0).toUtf8() + ".ppd";
    if (cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), file.handle()) != HTTP_STATUS_OK)
        return {};
    file.seek(0);
    return file.readAll();
}

QString stateText(const PrinterCapabilities &printer)
{
    if (!printer.accepting)
        return printer.stateMessage.isEmpty() ? QStringLiteral("Not accepting jobs")
                                              : QStringLiteral("Not accepting jobs: ") + printer.stateMessage;
    if (printer.stopped)
        return printer.stateMessage.isEmpty() ? QStringLiteral("Stopped")
                                              : QStringLiteral("Stopped: ") + printer.stateMessage;
    return QStringLiteral("Ready");
}

} // namespace CupsPrinterInfo
