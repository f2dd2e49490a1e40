#include "CoverPrintJob.h"

#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "ImageControl.h"
#include "MsgBox.h"
#include "Printer.h"
#include "frmcovercreator.h"

namespace CoverPrintJob {

namespace {

// Rectangles in twips from the top-left of the printable area.
constexpr double CdSecondPosition = 7563;

struct StandaloneLayout
{
    CoverKind kind;
    int paper;
    int orientation;
    double width;
    double height;
    bool orientationFirst;
};

// Examined in this order; the first ticked one is printed alone.
constexpr StandaloneLayout Standalones[] = {
    {CoverKind::DVD, Printer::Legal, Printer::Landscape, 15390, 10260, false},
    {CoverKind::Mini, Printer::Letter, Printer::Landscape, 4680, 4968, false},
    {CoverKind::PSP, Printer::Letter, Printer::Landscape, 11880, 9540, false},
    {CoverKind::DS, Printer::Legal, Printer::Landscape, 15652.8, 6580.8, true},
    {CoverKind::SLIM, Printer::Legal, Printer::Landscape, 15030, 10260, false},
};

struct CdInsert
{
    CoverKind kind;
    double width;
    double height;
};

constexpr CdInsert Front{CoverKind::Front, 6840, 6840};
constexpr CdInsert Inside{CoverKind::Inside, 6840, 6840};
constexpr CdInsert Back{CoverKind::Back, 8496, 6696};

bool ticked(const frmcovercreator &form, CoverKind kind)
{
    return form.checkFor(kind)->Value() == 1;
}

void draw(frmcovercreator &form, Printer &printer, const CdInsert &insert, double y)
{
    printer.paintPicture(form.slotFor(insert.kind)->picture(), 0, y, insert.width, insert.height);
}

void printStandalone(frmcovercreator &form, Printer &printer, const StandaloneLayout &layout)
{
    // Each step may fail; the job goes on with the next one regardless.
    if (layout.orientationFirst) {
        printer.setOrientation(layout.orientation);
        printer.setPaperSize(layout.paper);
    } else {
        printer.setPaperSize(layout.paper);
        printer.setOrientation(layout.orientation);
    }
    printer.paintPicture(form.slotFor(layout.kind)->picture(), 0, 0, layout.width, layout.height);
    printer.endDoc();
    if (layout.paper == Printer::Legal)
        printer.setPaperSize(Printer::Letter);
}

void printCdInserts(frmcovercreator &form, Printer &printer, int code)
{
    if (code == 0)
        return;
    printer.setPaperSize(Printer::Letter);
    printer.setOrientation(Printer::Portrait);
    switch (code) {
    case 5: draw(form, printer, Front, 0); break;
    case 10: draw(form, printer, Inside, 0); break;
    case 15: draw(form, printer, Front, 0); draw(form, printer, Inside, CdSecondPosition); break;
    case 20: draw(form, printer, Back, 0); break;
    case 25: draw(form, printer, Front, 0); draw(form, printer, Back, CdSecondPosition); break;
    case 30: draw(form, printer, Inside, 0); draw(form, printer, Back, CdSecondPosition); break;
    case 35:
        draw(form, printer, Front, 0);
        draw(form, printer, Inside, CdSecondPosition);
        printer.newPage();
        draw(form, printer, Back, 0);
        break;
    default: return;
    }
    printer.endDoc();
}

} // namespace

int CdSelectionCode(bool front, bool inside, bool back)
{
    return (front ? 5 : 0) + (inside ? 10 : 0) + (back ? 20 : 0);
}

void cmdPrint_Click(frmcovercreator &form, Printer &printer)
{
    printer.setTrackDefault(true);

    const bool legal = ticked(form, CoverKind::DVD) || ticked(form, CoverKind::DS) || ticked(form, CoverKind::SLIM);
    const QString text = legal
        ? QStringLiteral("Please make sure your printer is on and you are using LEGAL sized paper!")
        : QStringLiteral("Please make sure your printer is on and full of paper.");
    if (MsgBox::show(&form, text, MsgBox::OKCancel | MsgBox::Information, QStringLiteral("Printing Covers")) != MsgBox::OK)
        return;

    for (const StandaloneLayout &layout : Standalones) {
        if (ticked(form, layout.kind)) {
            printStandalone(form, printer, layout);
            return;
        }
    }
    printCdInserts(form, printer,
                   CdSelectionCode(ticked(form, CoverKind::Front), ticked(form, CoverKind::Inside),
                                   ticked(form, CoverKind::Back)));
}

} // namespace CoverPrintJob
