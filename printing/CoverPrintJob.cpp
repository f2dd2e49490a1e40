#include "CoverPrintJob.h"

#include "CoverSet.h"
#include "CoverText.h"
#include "MsgBox.h"
#include "PaperSizes.h"
#include "PrintAlignment.h"
#include "PrintGroups.h"
#include "Printer.h"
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

QList<SheetCover> coversFor(const PlannedSheet &sheet, const Selection &selection)
{
    QList<SheetCover> covers;
    for (const PlannedCover &c : sheet.covers) {
        const Picture picture = selection.pictures.value(c.kind);
        // A bleeding picture is placed on its bleed, so that it reaches past the cut evenly.
        const FitPlacement place = placeInRect(c.fit, QSizeF(picture.size()), c.pictureRect());
        SheetCover cover{picture, place.drawn, place.clip, wordsFor(c.kind, selection).words, c.rect};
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
    SheetPlan plan = SheetPlanner::plan(printed, policy, printer);
    if (cutMarks)
        SheetPlanner::makeRoomForMarks(plan, printer);
    for (PlannedSheet &sheet : plan.sheets)
        for (PlannedCover &cover : sheet.covers)
            cover.fit = selection.fit.value(cover.kind, FitMode::Stretch);
    return plan;
}

bool planWithUser(QWidget *parent, const Selection &selection, const PrinterCapabilities &printer,
                  PaperPolicy policy, SheetPlan &plan, bool cutMarks)
{
    // Covers without a picture would come out as blank paper, or as nothing at all.
    QList<CoverKind> printed = PrintGroups::printedOf(selection.ticked);
    const QList<CoverKind> missing = withoutPicture(printed, selection, printer);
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

    plan = plannedFor(printed, selection, printer, policy, cutMarks);

    const QString who = printerName(printer);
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
                             .arg(CoverText::caption(o.kind), printer.name.isEmpty() ? QStringLiteral("the printer") : printer.name,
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
    printer.setTrackDefault(true);

    const Selection selection = set.selection();
    const PrinterCapabilities caps = printer.capabilities();
    SheetPlan plan;
    if (PrintGroups::printedOf(selection.ticked).isEmpty()) {
        // Nothing to print (Print enabled by hand): the confirmation, and nothing after it.
        MsgBox::show(parent, confirmationText(selection, plan), MsgBox::OKCancel | MsgBox::Information, Title);
        return;
    }
    const PrintAlignment::Choice alignment = PrintAlignment::storedFor(caps);
    if (!planWithUser(parent, selection, caps, policy, plan, alignment.cutMarks))
        return;
    // Without any printer the covers go to a file: there is no printer to check.
    QString confirmation = confirmationText(selection, plan);
    const QString lost = PrintAlignment::lostLine(plan, caps, alignment.adjustment);
    if (!lost.isEmpty())
        confirmation += QLatin1Char('\n') + lost;
    if (const QString unmarked = PrintAlignment::unmarkedLine(plan, caps, alignment); !unmarked.isEmpty())
        confirmation += QLatin1Char('\n') + unmarked;
    if (!caps.isFile && MsgBox::show(parent, confirmation, MsgBox::OKCancel | MsgBox::Information, Title) != MsgBox::OK)
        return;
    printer.setAdjustment(alignment.adjustment);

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
            const bool drawn = cover.drawn == cover.clip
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
