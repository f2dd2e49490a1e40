#pragma once

#include "PrintSetup.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QComboBox;
class QLabel;
class QSpinBox;

// File > "Print Setup...": the printer for this run's jobs, and that
// printer's copies, colour, quality and media type as its queue names them.
// OK keeps them (the choices per printer in kovra2.ini); Cancel changes nothing.
class PrintSetupDialog : public QDialog
{
    Q_OBJECT
public:
    struct Queue
    {
        QString name;
        QString state; // "Ready", "Stopped: Paper jam"
        bool isDefault = false;
    };
    struct Sources
    {
        std::function<QList<Queue>()> queues;
        std::function<JobChoices(const QString &printer)> choices;
    };

    PrintSetupDialog(PrintSetup &setup, Sources sources, QWidget *parent);

    // The printer shown and what its controls say.
    QString printer() const;
    JobSetup shownSetup() const;

    // Keeps the choices (false when kovra2.ini could not be written; they
    // hold for the run all the same) and makes the printer the run's.
    bool apply();

private:
    void showPrinter(const QString &printer);

    PrintSetup &m_setup;
    Sources m_sources;
    QMap<QString, JobSetup> m_edited; // printers looked at in this dialog
    QString m_shown;
    QComboBox *m_printer = nullptr;
    QLabel *m_state = nullptr;
    QSpinBox *m_copies = nullptr;
    QComboBox *m_colour = nullptr;
    QComboBox *m_quality = nullptr;
    QComboBox *m_mediaType = nullptr;
};

namespace PrintSetupMenu {

// Opens the dialog; OK keeps what the user chose, and says so when the file could not keep it.
void showDialog(QWidget *parent, PrintSetup &setup, const PrintSetupDialog::Sources &sources);

} // namespace PrintSetupMenu
