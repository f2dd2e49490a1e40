#include "CoverPrintJob.h"

#include "CoverSet.h"
#include "CoverText.h"
#include "MsgBox.h"
#include "PaperSizes.h"
#include "PrintAlignment.h"
#include "PrintCheck.h"
#include "PrintGroups.h"
#include "Printer.h"
#include "Resolution.h"
#include "WordLayout.h"
#include "Twips.h"

#include <QStringList>

#include <algorithm>

namespace CoverPrintJob {

namespace {

const QString Title = QStringLiteral("Printing Covers");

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

bool confirmWithUser(QWidget *parent, const Selection &selection, const SheetPlan &plan,
                     const PrinterCapabilities &printer, const QList<PrintCheck::Finding> &findings)
{
    // What stops the job is said alone: there is nothing to agree to.
    if (PrintCheck::refuses(findings)) {
        tell(parent, PrintCheck::wordsOf(findings, PrintCheck::Weight::Refusal));
        return false;
    }
    if (plan.sheets.isEmpty())
        return false;
    QString confirmation = confirmationText(selection, plan);
    if (PrintCheck::warns(findings))
        confirmation += QLatin1Char('\n') + PrintCheck::wordsOf(findings, PrintCheck::Weight::Warning);
    // Notes and notices (unmarked sides, soft pictures, the disc tray) go with it, asking nothing more.
    QList<PrintCheck::Finding> told;
    for (const PrintCheck::Finding &f : findings)
        if (f.weight == PrintCheck::Weight::Note || f.weight == PrintCheck::Weight::Notice)
            told.append(f);
    std::stable_sort(told.begin(), told.end(),
                     [](const PrintCheck::Finding &a, const PrintCheck::Finding &b) { return int(a.cause) < int(b.cause); });
    for (const PrintCheck::Finding &f : told)
        confirmation += QLatin1Char('\n') + f.words;
    if (PrintCheck::warns(findings))
        return ask(parent, confirmation);
    // Without any printer the covers go to a file: there is no printer to check.
    return printer.isFile || MsgBox::show(parent, confirmation, MsgBox::OKCancel | MsgBox::Information, Title) == MsgBox::OK;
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
    if (PrintGroups::printedOf(selection.ticked).isEmpty() && selection.more.isEmpty()) {
        // Nothing to print (Print enabled by hand): the confirmation, and nothing after it.
        MsgBox::show(parent, confirmationText(selection, SheetPlan()), MsgBox::OKCancel | MsgBox::Information, Title);
        return;
    }
    const PrintAlignment::Choice alignment = PrintAlignment::storedFor(caps);
    JobOptions withMarks = options;
    withMarks.cutMarks = alignment.cutMarks;
    const PrintCheck::Job job = PrintCheck::prepare(selection, caps, withMarks);
    const QList<PrintCheck::Finding> findings = PrintCheck::check(selection, job, caps, {options.policy, alignment, {}});
    if (!confirmWithUser(parent, selection, job.plan, caps, findings))
        return;
    printer.setAdjustment(alignment.adjustment);
    const bool onDisc = printsOnDiscTray(job.plan, caps, withMarks);
    printer.setDiscMedium(onDisc ? caps.discAttribute : QString(), onDisc ? caps.discKeyword : QString());

    // Each step may fail; the job goes on with the next one regardless.
    replay(job.plan, selection, printer, OnFailure::GoOn,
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
