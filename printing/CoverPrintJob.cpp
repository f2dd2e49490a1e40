#include "CoverPrintJob.h"

#include "CoverSet.h"
#include "CoverText.h"
#include "MsgBox.h"
#include "PaperSizes.h"
#include "PrintAlignment.h"
#include "PrintGroups.h"
#include "Printer.h"
#include "Resolution.h"
#include "WordLayout.h"
#include "Twips.h"

#include <QStringList>

namespace CoverPrintJob {

namespace {

const QString Title = QStringLiteral("Printing Covers");

QString inchesAndMm(double twips)
{
    return QStringLiteral("%1 mm (%2 in)").arg(twips / Twips::PerMillimetre, 0, 'f', 1).arg(twips / 1440.0, 0, 'f', 2);
}

QString printerName(const PrinterCapabilities &printer)
{
    return printer.name.isEmpty() ? QStringLiteral("The printer") : printer.name;
}

bool ask(QWidget *parent, const QString &text)
{
    return MsgBox::show(parent, text, MsgBox::PrintAnywayCancel | MsgBox::Exclamation, Title) == MsgBox::OK;
}

bool printsDisc(const SheetPlan &plan)
{
    for (const PlannedSheet &sheet : plan.sheets)
        for (const PlannedCover &c : sheet.covers)
            if (c.caseKind().shape == CaseShape::Disc)
                return true;
    return false;
}

void tell(QWidget *parent, const QString &text)
{
    MsgBox::show(parent, text, MsgBox::OKOnly | MsgBox::Exclamation, Title);
}

} // namespace

int CdSelectionCode(bool front, bool inside, bool back)
{
    return (front ? 5 : 0) + (inside ? 10 : 0) + (back ? 20 : 0);
}

QString confirmationText(const Selection &selection, const SheetPlan &plan)
{
    const QList<int> papers = plan.papers();
    const bool classic = std::all_of(papers.begin(), papers.end(), [](int p) {
        return p == PaperSizes::Letter || p == PaperSizes::Legal;
    });
    if (classic) {
        const bool legal = selection.ticked.contains(CoverKind::DVD) || selection.ticked.contains(CoverKind::DS)
                           || selection.ticked.contains(CoverKind::SLIM);
        return legal ? QStringLiteral("Please make sure your printer is on and you are using LEGAL sized paper!")
                     : QStringLiteral("Please make sure your printer is on and full of paper.");
    }
    QStringList names;
    for (int p : papers)
        names.append(PaperSizes::name(p));
    return QStringLiteral("Please make sure your printer is on and you are using %1 sized paper!")
        .arg(names.join(QStringLiteral(" and ")));
}

namespace {

Picture pictureOf(const PlannedCover &c, const Selection &selection)
{
    if (c.key.isEmpty())
        return selection.pictures.value(c.kind);
    return c.key == selection.more ? selection.morePicture : Picture();
}

} // namespace

bool printsOnDiscTray(const SheetPlan &plan, const PrinterCapabilities &printer, const JobOptions &options)
{
    return printer.discTray && !printer.discKeyword.isEmpty() && options.stock.isEmpty() && printsDisc(plan);
}

QString coverName(CoverKind kind, const QString &key)
{
    if (key.isEmpty())
        return CoverText::caption(kind);
    const CaseKind *k = Cases::installed().kind(key);
    return k ? k->name : key;
}

QStringList softLines(const SheetPlan &plan, const Selection &selection)
{
    QStringList lines;
    for (const PlannedSheet &sheet : plan.sheets) {
        for (const PlannedCover &c : sheet.covers) {
            const Picture picture = pictureOf(c, selection);
            const double dpi = Resolution::dpiOnCover(picture.size(), c.rect.size(), c.fit);
            if (dpi > 0 && Resolution::quality(dpi) == Resolution::Quality::Soft)
                lines.append(QStringLiteral("The %1 cover %2.").arg(coverName(c.kind, c.key), Resolution::words(dpi)));
        }
    }
    lines.removeDuplicates();
    return lines;
}

QList<SheetCover> coversFor(const PlannedSheet &sheet, const Selection &selection)
{
    QList<SheetCover> covers;
    for (const PlannedCover &c : sheet.covers) {
        const Picture picture = pictureOf(c, selection);
        // A bleeding picture is placed on its bleed, so that it reaches past the cut evenly.
        FitPlacement place = placeInRect(c.fit, QSizeF(picture.size()), c.pictureRect());
        // Placement and words belong to the eight kinds; a kind beyond them has none yet.
        const PicturePlacement placed = c.key.isEmpty() ? selection.placement.value(c.kind) : PicturePlacement{};
        if (placed.isSet()) {
            // Placed by hand: the crop's edges are the cover's cut edges; a bleed shows what lies beyond them.
            place = Placement::place(placed, c.fit, QSizeF(picture.size()), c.rect);
            place.clip = c.pictureRect();
        }
        SheetCover cover{picture, place.drawn, place.clip,
                         c.key.isEmpty() ? wordsFor(c.kind, selection).words : LaidOutWords{}, c.rect};
        cover.turn = placed.isSet() ? PicturePlacement::normalTurn(placed.turn) : 0;
        const CaseKind &kind = c.caseKind();
        if (kind.shape == CaseShape::Disc) {
            cover.disc = c.pictureRect();
            cover.hole = kind.hole;
        }
        covers.append(cover);
    }
    return covers;
}

CoverWordsLaidOut wordsFor(CoverKind kind, const Selection &selection)
{
    CoverWordsLaidOut out{kind, {}, 0};
    const auto found = selection.words.constFind(kind);
    if (found == selection.words.constEnd() || found->isEmpty())
        return out;
    WordLayout::Result laid = WordLayout::layOut(kind, *found, selection.spineReads);
    out.words = std::move(laid.words);
    for (const WordLayout::Unfit &u : laid.unfit)
        out.linesLeftOut += u.lines;
    return out;
}

QList<CoverKind> withoutPicture(const QList<CoverKind> &printed, const Selection &selection,
                                const PrinterCapabilities &printer)
{
    QList<CoverKind> missing;
    for (CoverKind kind : printed)
        if (printer.known() && selection.pictures.value(kind).isNull())
            missing.append(kind);
    return missing;
}

SheetPlan plannedFor(const QList<CoverKind> &printed, const Selection &selection, const PrinterCapabilities &printer,
                     PaperPolicy policy, bool cutMarks)
{
    JobOptions options;
    options.policy = policy;
    options.cutMarks = cutMarks;
    return plannedFor(printed, selection, printer, options);
}

SheetPlan plannedFor(const QList<CoverKind> &printed, const Selection &selection, const PrinterCapabilities &printer,
                     const JobOptions &options)
{
    const Cases &cases = Cases::installed();
    // A stock that is no longer installed (its file removed) leaves plain paper.
    const Stock *stock = options.stock.isEmpty() ? nullptr : cases.stock(options.stock);
    SheetPlan plan;
    if (!selection.more.isEmpty()) {
        const CaseKind *kind = cases.kind(selection.more);
        if (!kind)
            return plan;
        plan = stock ? SheetPlanner::planOnStock({kind->key}, *stock, printer, cases)
                     : SheetPlanner::planKind(*kind, options.policy, printer);
    } else if (stock) {
        QStringList keys;
        for (CoverKind kind : printed)
            keys.append(CoverCatalogue::info(kind).SettingsKey());
        plan = SheetPlanner::planOnStock(keys, *stock, printer, cases);
    } else {
        plan = SheetPlanner::plan(printed, options.policy, printer);
    }
    // Pre-cut stock keeps its places; plain paper makes room for the marks.
    if (options.cutMarks && !stock)
        SheetPlanner::makeRoomForMarks(plan, printer);
    for (PlannedSheet &sheet : plan.sheets) {
        for (PlannedCover &cover : sheet.covers)
            cover.fit = cover.key.isEmpty() ? selection.fit.value(cover.kind, FitMode::Stretch)
                                            : (cover.key == selection.more ? selection.moreFit : FitMode::Stretch);
        if (options.bleedMm > 0)
            SheetPlanner::addBleed(sheet, options.bleedMm,
                                   SheetPlanner::printableSize(sheet.paper, sheet.orientation, printer));
    }
    return plan;
}

bool planWithUser(QWidget *parent, const Selection &selection, const PrinterCapabilities &printer,
                  PaperPolicy policy, SheetPlan &plan, bool cutMarks)
{
    JobOptions options;
    options.policy = policy;
    options.cutMarks = cutMarks;
    return planWithUser(parent, selection, printer, options, plan);
}

bool planWithUser(QWidget *parent, const Selection &selection, const PrinterCapabilities &printer,
                  const JobOptions &options, SheetPlan &plan)
{
    // Covers without a picture would come out as blank paper, or as nothing at all.
    QList<CoverKind> printed = PrintGroups::printedOf(selection.ticked);
    const QList<CoverKind> missing = withoutPicture(printed, selection, printer);
    if (!selection.more.isEmpty() && printer.known() && selection.morePicture.isNull()) {
        tell(parent, QStringLiteral("The %1 cover has no picture. Choose a picture for each cover you want to print.")
                         .arg(coverName(CoverKind::Front, selection.more)));
        return false;
    }
    if (!missing.isEmpty()) {
        const QString what = missing.size() == 1 ? QStringLiteral("The %1 cover has no picture.").arg(CoverText::listOf(missing))
                                                 : QStringLiteral("The %1 covers have no picture.").arg(CoverText::listOf(missing));
        if (missing.size() == printed.size()) {
            tell(parent, what + QStringLiteral(" Choose a picture for each cover you want to print."));
            return false;
        }
        for (CoverKind kind : missing)
            printed.removeAll(kind);
        if (MsgBox::show(parent, what + QStringLiteral(" Print the %1 cover%2 without it?").arg(CoverText::listOf(printed), printed.size() > 1 ? QStringLiteral("s") : QString()),
                         MsgBox::OKCancel | MsgBox::Question, Title)
            != MsgBox::OK)
            return false;
    }

    plan = plannedFor(printed, selection, printer, options);

    const QString who = printerName(printer);
    if (!plan.notOnStock.isEmpty() || !plan.fitsNoPaperKeys.isEmpty()) {
        QStringList lines;
        const Stock *stock = Cases::installed().stock(options.stock);
        for (const QString &key : plan.notOnStock)
            lines.append(QStringLiteral("The %1 cover is not printed: %2 has no place for it.")
                             .arg(coverName(CoverSet::kindFromKey(key).value_or(CoverKind::Front),
                                            CoverSet::kindFromKey(key) ? QString() : key),
                                  stock ? stock->menuText() : QStringLiteral("the label stock")));
        for (const QString &key : plan.fitsNoPaperKeys)
            lines.append(QStringLiteral("The %1 cover is not printed: no paper %2 offers holds it at its true size.")
                             .arg(coverName(CoverKind::Front, key),
                                  printer.name.isEmpty() ? QStringLiteral("the printer") : printer.name));
        if (plan.sheets.isEmpty()) {
            tell(parent, lines.join(QLatin1Char('\n')));
            return false;
        }
        if (!ask(parent, lines.join(QLatin1Char('\n')) + QStringLiteral("\nPrint the others?")))
            return false;
    }
    if (!plan.fitsNoPaper.isEmpty()) {
        QStringList lines;
        for (CoverKind kind : plan.fitsNoPaper) {
            lines.append(QStringLiteral("The %1 is not printed: no paper %2 offers holds it at its true size.")
                             .arg(CoverText::sized(kind),
                                  printer.name.isEmpty() ? QStringLiteral("the printer") : printer.name));
        }
        if (plan.sheets.isEmpty()) {
            tell(parent, lines.join(QLatin1Char('\n')));
            return false;
        }
        if (!ask(parent, lines.join(QLatin1Char('\n')) + QStringLiteral("\nPrint the others?")))
            return false;
    }
    if (plan.sheets.isEmpty())
        return false;

    if (plan.paperNotOffered != 0
        && !ask(parent, QStringLiteral("%1 does not offer %2 paper, so the covers may not print at their true size. Print anyway?")
                            .arg(who, PaperSizes::name(plan.paperNotOffered))))
        return false;

    for (const Overhang &o : plan.overhangs) {
        QStringList edges;
        if (o.right > 0)
            edges.append(QStringLiteral("%1 at its right edge").arg(inchesAndMm(o.right)));
        if (o.bottom > 0)
            edges.append(QStringLiteral("%1 at its bottom edge").arg(inchesAndMm(o.bottom)));
        // A place on pre-cut stock can reach into the border on any side.
        if (o.left > 0)
            edges.append(QStringLiteral("%1 at its left edge").arg(inchesAndMm(o.left)));
        if (o.top > 0)
            edges.append(QStringLiteral("%1 at its top edge").arg(inchesAndMm(o.top)));
        if (!ask(parent, QStringLiteral("The %1 cover is larger than what %2 can print on %3 paper: %4 will not print. Print anyway?")
                             .arg(coverName(o.kind, o.key), printer.name.isEmpty() ? QStringLiteral("the printer") : printer.name,
                                  PaperSizes::name(o.paper), edges.join(QStringLiteral(" and ")))))
            return false;
    }

    if (printer.known() && !printer.isFile) {
        if (!printer.accepting) {
            tell(parent, printer.stateMessage.isEmpty()
                             ? QStringLiteral("%1 is not accepting jobs.").arg(who)
                             : QStringLiteral("%1 is not accepting jobs: %2.").arg(who, printer.stateMessage));
            return false;
        }
        if (printer.stopped
            && !ask(parent, printer.stateMessage.isEmpty()
                                ? QStringLiteral("%1 is stopped. Print anyway?").arg(who)
                                : QStringLiteral("%1 is stopped: %2. Print anyway?").arg(who, printer.stateMessage)))
            return false;
    }
    return true;
}

void cmdPrint_Click(const CoverSet &set, QWidget *parent, Printer &printer, PaperPolicy policy)
{
    JobOptions options;
    options.policy = policy;
    cmdPrint_Click(set, parent, printer, options);
}

void cmdPrint_Click(const CoverSet &set, QWidget *parent, Printer &printer, const JobOptions &options)
{
    printer.setTrackDefault(true);

    const Selection selection = set.selection();
    const PrinterCapabilities caps = printer.capabilities();
    SheetPlan plan;
    if (PrintGroups::printedOf(selection.ticked).isEmpty() && selection.more.isEmpty()) {
        // Nothing to print (Print enabled by hand): the confirmation, and nothing after it.
        MsgBox::show(parent, confirmationText(selection, plan), MsgBox::OKCancel | MsgBox::Information, Title);
        return;
    }
    const PrintAlignment::Choice alignment = PrintAlignment::storedFor(caps);
    JobOptions withMarks = options;
    withMarks.cutMarks = alignment.cutMarks;
    if (!planWithUser(parent, selection, caps, withMarks, plan))
        return;
    // Without any printer the covers go to a file: there is no printer to check.
    QString confirmation = confirmationText(selection, plan);
    const QString lost = PrintAlignment::lostLine(plan, caps, alignment.adjustment);
    if (!lost.isEmpty())
        confirmation += QLatin1Char('\n') + lost;
    if (const QString unmarked = PrintAlignment::unmarkedLine(plan, caps, alignment); !unmarked.isEmpty())
        confirmation += QLatin1Char('\n') + unmarked;
    for (const QString &soft : softLines(plan, selection))
        confirmation += QLatin1Char('\n') + soft;
    // A disc tray takes the disc itself; with no stock chosen the label goes there.
    const bool onDisc = printsOnDiscTray(plan, caps, options);
    if (onDisc)
        confirmation += QLatin1Char('\n')
                        + QStringLiteral("%1 has a disc tray: the label prints on the disc; load the printable disc in it as the printer's guide says.")
                              .arg(printerName(caps));
    if (!caps.isFile && MsgBox::show(parent, confirmation, MsgBox::OKCancel | MsgBox::Information, Title) != MsgBox::OK)
        return;
    printer.setAdjustment(alignment.adjustment);
    printer.setDiscMedium(onDisc ? caps.discAttribute : QString(), onDisc ? caps.discKeyword : QString());

    // Each step may fail; the job goes on with the next one regardless.
    replay(plan, selection, printer, OnFailure::GoOn,
           [&](const PlannedSheet &sheet) { return PrintAlignment::marksFor(sheet, caps, alignment); });
}

bool replay(const SheetPlan &plan, const Selection &selection, Printer &printer, OnFailure onFailure,
            const SheetMarks &marks)
{
    bool all = true;
    // False when the replay must stop here.
    const auto step = [&](bool ok) {
        all = all && ok;
        return ok || onFailure == OnFailure::GoOn;
    };
    bool first = true;
    int paper = 0;
    int orientation = 0;
    for (const PlannedSheet &sheet : std::as_const(plan.sheets)) {
        if (first) {
            if (plan.orientationFirst) {
                if (!step(printer.setOrientation(sheet.orientation)) || !step(printer.setPaperSize(sheet.paper)))
                    return false;
            } else {
                if (!step(printer.setPaperSize(sheet.paper)) || !step(printer.setOrientation(sheet.orientation)))
                    return false;
            }
        } else {
            // The next sheet's paper is set before the page break that starts it.
            if (sheet.paper != paper && !step(printer.setPaperSize(sheet.paper)))
                return false;
            if (sheet.orientation != orientation && !step(printer.setOrientation(sheet.orientation)))
                return false;
            if (!step(printer.newPage()))
                return false;
        }
        first = false;
        paper = sheet.paper;
        orientation = sheet.orientation;
        const QList<SheetCover> covers = coversFor(sheet, selection);
        for (const SheetCover &cover : covers) {
            // A cover of words alone has no picture to draw.
            if (cover.picture.isNull() && !cover.words.isEmpty())
                continue;
            const bool drawn = !cover.disc.isEmpty()
                                   ? printer.paintDiscPicture(cover.picture, cover.drawn, cover.clip, cover.disc, cover.hole)
                               : cover.drawn == cover.clip
                                   ? printer.paintPicture(cover.picture, cover.drawn.x(), cover.drawn.y(),
                                                          cover.drawn.width(), cover.drawn.height())
                                   : printer.paintPictureClipped(cover.picture, cover.drawn, cover.clip);
            if (!step(drawn))
                return false;
        }
        for (const SheetCover &cover : covers)
            if (!cover.words.isEmpty() && !step(printer.paintWords(cover.frame, cover.words)))
                return false;
        if (marks) {
            if (const QList<QLineF> lines = marks(sheet); !lines.isEmpty())
                printer.paintMarks(lines);
        }
    }
    if (!step(printer.endDoc()))
        return false;
    if (plan.letterAfterwards)
        printer.setPaperSize(Printer::Letter);
    return all;
}

} // namespace CoverPrintJob
