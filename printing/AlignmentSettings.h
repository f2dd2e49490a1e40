#pragma once

#include "PrinterAdjustment.h"

#include <QString>

// The printer alignment, the cut-marks and bleed choices, kept in kovra2.ini in a
// section of their own. Each printer's adjustment is stored under its name,
// encoded so that any character of it is safe in a key: everything outside
// A-Z a-z 0-9 . _ - becomes %XX of its UTF-8 bytes. A value that is not a
// number or is out of range reads as its default.
class AlignmentSettings
{
public:
    static constexpr const char *Section = "PrinterAlignment";

    static constexpr double OffsetLimitMm = 10.0; // either way
    static constexpr double ScaleMinPercent = 97.0;
    static constexpr double ScaleMaxPercent = 103.0;

    // The adjustment for a printer; the default for an unnamed one (a PDF file).
    static PrinterAdjustment adjustmentFor(const QString &printer);
    // False when it could not be written, or the printer has no name.
    static bool setAdjustmentFor(const QString &printer, const PrinterAdjustment &adjustment);

    static bool cutMarks();
    static bool setCutMarks(bool on);

    // Pictures drawn past their cuts (off unless chosen), and how far:
    // 0 to 3 mm, 2 unless set; a width out of range reads as 2.
    static bool bleed();
    static bool setBleed(bool on);
    static double bleedMm();
    static bool setBleedMm(double mm);
    // What a job bleeds: the width when bleed is on, else 0.
    static double bleedForJob() { return bleed() ? bleedMm() : 0.0; }

    // A printer name as it appears in the keys, and back; an empty result
    // from decode means the text is not an encoded name.
    static QString encodeName(const QString &printer);
    static QString decodeName(const QString &encoded);

    // Offsets to 0.1 mm, scales to 0.01 %, inside their ranges.
    static PrinterAdjustment settled(const PrinterAdjustment &adjustment);
};
