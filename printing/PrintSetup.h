#pragma once

#include "CupsJobChoices.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// What one printer's jobs carry besides the paper. Empty quality or media
// type: the queue's own default.
struct JobSetup
{
    int copies = 1;
    bool greyscale = false;
    QByteArray quality;
    QByteArray mediaType;

    bool operator==(const JobSetup &) const = default;
};

// File > Print Setup: the printer this run's jobs go to (never the user's
// default printer, which Select Printer changes), and each printer's copies,
// colour, quality and media type, kept in kovra2.ini [PRINT] under the
// printer's encoded name ("Copies.Office%20Laser"). The printer choice holds
// for the run only.
class PrintSetup
{
public:
    static constexpr int MaxCopies = 99;

    // Empty: the jobs follow the default printer.
    QString printer() const { return m_printer; }
    void setPrinter(const QString &name) { m_printer = name; }

    // As set this run, else as stored, else one copy in colour at the queue's defaults.
    JobSetup setupFor(const QString &printer) const;
    // Holds for the run, and is written at once; false when the file cannot be written.
    bool setSetupFor(const QString &printer, const JobSetup &setup);

    // Copies inside 1..99, and what the file may hold.
    static JobSetup settled(const JobSetup &setup);
    // The job options for a setup on a queue: only what the queue offers.
    static QList<QPair<QByteArray, QByteArray>> jobOptions(const JobSetup &setup, const JobChoices &choices);

    static constexpr const char *Section = "PRINT";

private:
    QString m_printer;
    QMap<QString, JobSetup> m_thisRun;
};
