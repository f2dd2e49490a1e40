#pragma once

#include "SheetPlan.h"

#include <QString>

// Printing's own settings, kept in kovra2.ini in a section of their own so
// that the main settings stay as they are: for now the paper choice.
class PrintSettings
{
public:
    // Reads the file: "Automatic" unless it says otherwise; a value it does
    // not know reads as Automatic.
    PrintSettings();

    PaperPolicy paper() const { return m_paper; }
    // Holds for the run, and is written at once; false when the file cannot be written.
    bool setPaper(PaperPolicy policy);

    static QString paperName(PaperPolicy policy);
    static PaperPolicy paperFromName(const QString &name);

    static constexpr const char *Section = "PRINT";
    static constexpr const char *PaperKey = "Paper";

private:
    PaperPolicy m_paper = PaperPolicy::Automatic;
};
