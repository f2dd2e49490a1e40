// The printer-capabilities reader on a made-up server answer: the driver's
// media list, a printer-resolution attribute, a Get-Printer-Attributes
// response and the driver's PPD text. Every paper offered is a known one of
// positive size, offered once, with a border of no negative side and the
// largest of its entries' (a borderless variant keeps it); a driver's
// sheet is positive; the resolution is a finite number not below zero; the
// state, the accepting flag and the disc tray are what the response says,
// and the administrator's message comes first in the state's words.
//
// Input: records, each a byte naming what follows (see the switch below).

#include "CupsPrinterInfo.h"
#include "FuzzSupport.h"
#include "PaperSizes.h"

#include <QHash>
#include <QSet>

#include <cmath>

#include <cups/cups.h>

namespace {

qint32 i32(fuzz::Input &in) { return qint32(in.u32()); }

// Sizes near real papers, so that the media list names known ones.
cups_size_t mediaSize(fuzz::Input &in)
{
    static const int sizes[][2] = {{21000, 29700}, {21590, 27940}, {21590, 35560}, {12065, 12065}, {10000, 15000}, {14800, 21000}};
    cups_size_t s{};
    const uint8_t pick = in.u8();
    if (pick < 200) {
        s.width = sizes[pick % std::size(sizes)][0] + qint8(in.u8()) % 4;
        s.length = sizes[pick % std::size(sizes)][1] + qint8(in.u8()) % 4;
    } else {
        s.width = i32(in);
        s.length = i32(in);
    }
    for (int *side : {&s.left, &s.bottom, &s.right, &s.top})
        *side = in.flag() ? qint16(in.u16()) : in.u8() * 10;
    return s;
}

QByteArray keyword(fuzz::Input &in)
{
    static const char *const words[] = {"disc", "disc-glossy", "auto", "main", "discs", "media-empty-error", "paused",
                                        "none", "door-open-warning", "iso_a4_210x297mm", "na_letter_8.5x11in",
                                        "oe_cd-label_4.75x4.75in"};
    const uint8_t pick = in.u8();
    return pick < 128 ? QByteArray(words[pick % std::size(words)]) : in.field();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    PrinterCapabilities caps;
    ipp_t *response = ippNew();
    ipp_t *resolutions = ippNew();
    ipp_attribute_t *resolution = nullptr;
    QByteArray ppd;

    // What the response says, read here as the first of each name.
    int state = 0;
    int accepting = -1;
    QString message;
    bool sawMessage = false;
    QStringList reasons;
    bool sawReasons = false;
    bool disc = false;
    QSet<QByteArray> discNamesSeen;
    QHash<int, double> largest; // hundredths of a millimetre

    for (int records = 0; !in.atEnd() && records < 64; ++records) {
        switch (in.u8() % 9) {
        case 0: {
            const int v = 3 + in.u8() % 4;
            ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", v);
            if (!state)
                state = v;
            break;
        }
        case 1: {
            const bool v = in.flag();
            ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", v);
            if (accepting < 0)
                accepting = v;
            break;
        }
        case 2: {
            const QByteArray text = in.field();
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, text.constData());
            if (!sawMessage)
                message = QString::fromUtf8(ippGetString(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT), 0, nullptr)).trimmed();
            sawMessage = true;
            break;
        }
        case 3: {
            const int n = 1 + in.u8() % 4;
            QList<QByteArray> words;
            for (int i = 0; i < n; ++i)
                words.append(keyword(in));
            std::vector<const char *> values;
            for (const QByteArray &w : words)
                values.push_back(w.constData());
            ippAddStrings(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", n, nullptr, values.data());
            if (!sawReasons)
                for (const QByteArray &w : words)
                    if (w != "none" && w != "paused")
                        reasons.append(QString::fromUtf8(w));
            sawReasons = true;
            break;
        }
        case 4: {
            const char *name = in.flag() ? "media-source-supported" : "media-type-supported";
            const QByteArray w = keyword(in);
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name, nullptr, w.constData());
            if (!discNamesSeen.contains(name)) {
                const QString k = QString::fromUtf8(w);
                disc = disc || k == QLatin1String("disc") || k.startsWith(QLatin1String("disc-"));
            }
            discNamesSeen.insert(name);
            break;
        }
        case 5: {
            const QByteArray w = keyword(in);
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, w.constData());
            break;
        }
        case 6: {
            const int x = in.flag() ? i32(in) : in.u16(), y = in.u16();
            const ipp_res_t units = in.flag() ? IPP_RES_PER_CM : IPP_RES_PER_INCH;
            if (!resolution)
                resolution = ippAddResolution(resolutions, IPP_TAG_PRINTER, "printer-resolution", units, x, y);
            else
                ippSetResolution(resolutions, &resolution, ippGetCount(resolution), units, x, y);
            break;
        }
        case 7: {
            const cups_size_t media = mediaSize(in);
            CupsPrinterInfo::addMedia(media, caps);
            // A paper's border is the largest of its entries' (a borderless
            // variant does not replace it); sides below zero count as none.
            const int paper = PaperSizes::fromPageSize(
                QPageSize(QSizeF(media.width / 100.0, media.length / 100.0), QPageSize::Millimeter));
            const double border = double(std::max(0, media.left)) + std::max(0, media.right) + std::max(0, media.top)
                                  + std::max(0, media.bottom);
            if (paper)
                largest[paper] = std::max(largest.value(paper, 0.0), border);
            break;
        }
        default:
            ppd += in.field('\n') + '\n';
        }
    }

    CupsPrinterInfo::sheetsFromDriver(ppd, caps);
    caps.dpi = CupsPrinterInfo::finestDpi(resolution);
    CupsPrinterInfo::stateFrom(response, caps);
    ippDelete(response);
    ippDelete(resolutions);

    QSet<int> offered;
    for (const PaperOffer &o : std::as_const(caps.papers)) {
        const QSizeF sheet = PaperSizes::points(PaperSizes::pageSize(o.paper));
        fuzz::check(o.paper != 0 && sheet.width() > 0 && sheet.height() > 0, "a paper offered is known",
                    QByteArray::number(o.paper));
        fuzz::check(!offered.contains(o.paper), "a paper is offered once", QByteArray::number(o.paper));
        offered.insert(o.paper);
        const QMarginsF &m = o.margins;
        fuzz::check(m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0, "a border has no negative side",
                    QByteArray::number(m.left()) + " " + QByteArray::number(m.top()) + " "
                        + QByteArray::number(m.right()) + " " + QByteArray::number(m.bottom()));
        const double sum = (m.left() + m.top() + m.right() + m.bottom()) * 2540.0 / 72.0;
        fuzz::check(std::abs(sum - largest.value(o.paper, -1)) < 0.01, "a paper keeps its largest border",
                    QByteArray::number(sum) + " for " + QByteArray::number(largest.value(o.paper, -1)));
        fuzz::check(o.sheet.isEmpty() || (o.sheet.width() > 0 && o.sheet.height() > 0), "a driver's sheet is positive");
    }
    fuzz::check(std::isfinite(caps.dpi) && caps.dpi >= 0, "the resolution is a number not below zero",
                QByteArray::number(caps.dpi));
    fuzz::check(caps.stopped == (state == IPP_PSTATE_STOPPED), "stopped is what printer-state says");
    fuzz::check(caps.accepting == (accepting != 0), "accepting is what the response says");
    fuzz::check(caps.discTray == disc, "a disc tray is one the response names");
    fuzz::check(caps.defaultPaper == 0 || !PaperSizes::name(caps.defaultPaper).isEmpty(), "the default paper is known");
    if (!message.isEmpty())
        fuzz::check(caps.stateMessage.startsWith(message), "the administrator's words come first", caps.stateMessage.toUtf8());
    else if (reasons.isEmpty())
        fuzz::check(caps.stateMessage.isEmpty(), "no words where the response gives none", caps.stateMessage.toUtf8());
    return 0;
}
