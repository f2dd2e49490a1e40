#pragma once

#include "SheetPlan.h"

#include <QString>

// Printing's own settings, kept in kovra2.ini in a section of their own so
// that the main settings stay as they are: the paper choice and the label
// stock.
class PrintSettings
{
public:
    // Reads the file: "Automatic" unless it says otherwise; a value it does
    // not know reads as Automatic.
    PrintSettings();

    PaperPolicy paper() const { return m_paper; }
    // Holds for the run, and is written at once; false when the file cannot be written.
    bool setPaper(PaperPolicy policy);

    // The pre-cut stock the covers go on, by its key; empty: plain paper.
    QString stock() const { return m_stock; }
    bool setStock(const QString &key);

    static QString paperName(PaperPolicy policy);
    static PaperPolicy paperFromName(const QString &name);

    static constexpr const char *Section = "PRINT";
    static constexpr const char *PaperKey = "Paper";
    static constexpr const char *StockKey = "Stock";

private:
    PaperPolicy m_paper = PaperPolicy::Automatic;
    QString m_stock;

};
