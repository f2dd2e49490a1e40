#pragma once

#include "PrinterAdjustment.h"

#include <QDialog>

#include <functional>

class Printer;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class frmcovercreator;

// File > "Printer Alignment...": the default printer's offsets and scale
// corrections, and the page that measures them. OK keeps the values for
// that printer; Cancel leaves them as they were.
class PrinterAlignmentDialog : public QDialog
{
    Q_OBJECT

public:
    PrinterAlignmentDialog(const QString &printerName, const PrinterAdjustment &current, QWidget *parent);

    PrinterAdjustment adjustment() const;
    // How far pictures reach past their cuts when File > Bleed is ticked, mm.
    double bleedMm() const;
    void setBleedMm(double mm);
    // Prints the alignment page; the dialog tells the user when it failed.
    void setPrintPage(std::function<bool()> print) { m_print = std::move(print); }

    static QString instructions();

    QString statusText() const;

private:
    void printPage();
    void reset();

    QString m_printer;
    QDoubleSpinBox *m_right = nullptr;
    QDoubleSpinBox *m_down = nullptr;
    QDoubleSpinBox *m_scaleX = nullptr;
    QDoubleSpinBox *m_scaleY = nullptr;
    QComboBox *m_bleed = nullptr;
    QPushButton *m_printButton = nullptr;
    QLabel *m_status = nullptr;
    std::function<bool()> m_print;
};

namespace PrinterAlignmentMenu {

// Puts "Printer Alignment..." and the tick item "Cut Marks" into the File
// menu after Select Printer (and after its Paper menu when there is one).
void addItems(frmcovercreator &form, QMenu *fileMenu, Printer &printer);

// The alignment page on the printer's own paper, upright, from the
// printable area's top-left; false when nothing was printed.
bool printAlignmentPage(Printer &printer);

// Opens the dialog for the default printer and keeps what the user enters.
void showDialog(QWidget *parent, Printer &printer);

} // namespace PrinterAlignmentMenu
