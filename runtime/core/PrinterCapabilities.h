#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

// What a printer offers, as plain data: the sheets its driver lists with the
// border it cannot print on each, the sheet its jobs use by default, and
// whether it is ready. Lengths are points (1/72 in) on the sheet held
// upright (portrait).
struct PaperOffer
{
    int paper = 0;     // PaperSizes number
    QMarginsF margins; // the unprintable border, portrait
    // The sheet as the driver lays it out, upright, in points, where it
    // rounds the paper's own size (a driver's A4 of 595 x 842); empty: exact.
    QSizeF sheet;
};

struct PrinterCapabilities
{
    QString name;
    QList<PaperOffer> papers; // empty: not known, the classic papers are assumed
    int defaultPaper = 0;     // the job default's paper; 0 when not known
    double dpi = 0;           // the finest resolution it prints at; 0 when it does not say

    // A PDF file written because no printer exists: it offers every paper.
    bool isFile = false;

    // It offers a disc-tray medium (IPP media-source or media-type "disc..."):
    // disc labels can print straight onto discs.
    bool discTray = false;
    // The attribute and keyword that ask for it ("media-source", "disc").
    QString discAttribute;
    QString discKeyword;

    bool accepting = true;
    bool stopped = false;
    QString stateMessage; // why it is stopped or not accepting, as its print system says

    // Whether anything is known of where the job goes; a printer object
    // that cannot say gets the job as the covers have always been printed.
    bool known() const { return isFile || !name.isEmpty(); }

    // Whether an IPP media-source or media-type keyword names a disc tray or
    // printable discs ("disc", "disc-glossy", ...).
    static bool isDiscKeyword(const QString &keyword)
    {
        return keyword == QLatin1String("disc") || keyword.startsWith(QLatin1String("disc-"));
    }

    const PaperOffer *offer(int paper) const
    {
        for (const PaperOffer &p : papers)
            if (p.paper == paper)
                return &p;
        return nullptr;
    }
};
