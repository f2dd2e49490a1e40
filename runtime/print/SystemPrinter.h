#pragma once

#include "CupsDestinations.h"
#include "Printer.h"
#include "PrinterCapabilities.h"
#include "SheetPainter.h"

#include <QPair>

#include <functional>
#include <memory>
#include <optional>

// The printer object over CUPS. A document opens with the first picture
// drawn and goes to the default destination of that moment (while
// TrackDefault is on). Each page has its own paper size and orientation;
// positions are twips from the top-left corner of the printable area,
// converted with the printer's own resolution; the sheet painter draws them,
// a page's pictures prepared side by side once the page is complete. The
// document is written as PDF to a private temporary file and handed to CUPS
// as one job asking for colour and for no scaling by the print system.

//
// With no printer at all, the document can go to a PDF file instead: the
// fallback is asked once per document for the file's path (empty: nothing
// is printed); a file that cannot be written is reported to the caller.
class SystemPrinter : public Printer
{
public:
    using FallbackFile = std::function<QString()>;
    using FileFailed = std::function<void(const QString &path)>;

    SystemPrinter();
    ~SystemPrinter() override;

    bool setTrackDefault(bool track) override;
    bool setPaperSize(int paper) override;
    bool setOrientation(int orientation) override;
    bool paintPicture(const Picture &picture, double x, double y, double width, double height) override;
    bool paintPictureClipped(const Picture &picture, const QRectF &drawn, const QRectF &clip) override;
    bool paintDiscPicture(const Picture &picture, const QRectF &drawn, const QRectF &clip, const QRectF &disc,
                          double hole) override;
    void setDiscMedium(const QString &attribute, const QString &keyword) override
    {
        m_discMedium = {attribute.toUtf8(), keyword.toUtf8()};
    }
    bool newPage() override;
    bool endDoc() override;
    QString deviceName() const override;
    // The destination the next document goes to; with no printer at all, the PDF file's.
    PrinterCapabilities capabilities() const override;
    void setAdjustment(const PrinterAdjustment &adjustment) override { m_options.adjustment = adjustment; }
    bool paintMarks(const QList<QLineF> &marks) override;
    bool paintWords(const QRectF &cover, const LaidOutWords &words) override;
    bool paintAlignmentPage() override;

    bool trackDefault() const { return m_trackDefault; }
    int paperSize() const { return m_paper; }
    int orientation() const { return m_orientation; }

    // A cover that passes its header check but does not decode when drawn
    // makes endDoc hand over nothing (the command line), instead of what
    // was drawn (the window's job, which goes on past a failed cover).
    void setAllOrNothing(bool on) { m_allOrNothing = on; }

    void setFallbackFile(FallbackFile ask, FileFailed failed = {})
    {
        m_fallback = std::move(ask);
        m_fileFailed = std::move(failed);
    }
    // Every document goes to this destination, whatever the default is
    // (a printer the user named); the default itself is left alone.
    void setDestination(const QString &name)
    {
        m_trackDefault = false;
        m_fixedDevice = name;
    }
    // The resolution a PDF file's pictures are placed at: that of the printer
    // it is made for. JPEGs that printer would take as they are go in as
    // their own bytes; others are resampled to it. Out of range: ignored.
    bool setFileResolution(double dpi);
    double fileResolution() const { return m_fileDpi; }
    // Every document goes into this PDF file, printers or not. With a
    // printer's capabilities the file has that printer's papers and places
    // (as its jobs would, without its alignment); otherwise those of the
    // PDF written when there is no printer.
    void setOutputFile(const QString &path, const PrinterCapabilities &layout = {})
    {
        m_outputFile = path;
        m_fileLayout = layout;
    }
    // Told the file's path once a PDF file, asked for or set, is saved whole.
    void setFileSaved(std::function<void(const QString &path)> saved) { m_fileSaved = std::move(saved); }

    // While TrackDefault is on, the printer this run's jobs go to instead of
    // the default (asked afresh each time; empty, or a printer no longer
    // there: the default). The user's default itself is never changed.
    using JobPrinter = std::function<QString()>;
    void setJobPrinter(JobPrinter printer) { m_jobPrinter = std::move(printer); }
    // The job options a printer's jobs carry besides the paper (copies,
    // colour, quality...); they win over the ones this object sets itself.
    using JobOptions = std::function<QList<QPair<QByteArray, QByteArray>>(const QString &destination)>;
    void setJobOptions(JobOptions options) { m_jobOptions = std::move(options); }

    // A PDF file made for no printer in particular, and a printer that does
    // not state its resolution: fine enough for any photo printer's paper.
    static constexpr double FileResolution = 600.0;
    static constexpr double MinResolution = 72.0;
    static constexpr double MaxResolution = 2400.0;

    // A print's spool folder in the temporary folder: PREFIX-PID-XXXXXX.
    static constexpr const char *SpoolPrefix = "kovra2-print";

    // Why the last document did not reach its destination; empty when it did.
    QString lastError() const { return m_lastError; }

private:
    struct Document;
    bool openDocument();
    std::optional<CupsDestinations::Destination> destination(const QList<CupsDestinations::Destination> &all) const;
    // `fresh`: asked now, and kept for the document; otherwise what was
    // asked for this job a moment ago, taken once.
    QList<CupsDestinations::Destination> destinations(bool fresh) const;
    PrinterCapabilities read(const QString &destination, bool fresh) const;
    // The printer a tracking job goes to: the run's choice, or the default.
    QString trackedName() const;
    bool openOnPrinter(const QString &destination);
    bool openOnFile(const QString &path, QString *why);
    bool open(std::unique_ptr<Document> doc);
    bool applyLayout(bool firstPage);
    bool drawPage();
    bool addCover(const SheetCover &cover);

    // What the print system said a moment ago: a job asks for the
    // destinations and the printer's capabilities to plan, and again to open
    // its document, and each answer is several round trips to the server.
    struct Recent;
    std::unique_ptr<Recent> m_recent;
    std::unique_ptr<Document> m_doc;
    FallbackFile m_fallback;
    JobPrinter m_jobPrinter;
    JobOptions m_jobOptions;
    QPair<QByteArray, QByteArray> m_discMedium; // asked for when set
    FileFailed m_fileFailed;
    bool m_allOrNothing = false;
    std::function<void(const QString &path)> m_fileSaved;
    PrinterCapabilities m_fileLayout; // the printer a file is laid out for; unknown: none
    PrinterCapabilities fileLayout() const;
    QString m_fixedDevice;
    QString m_lastError;
    QString m_outputFile;
    double m_fileDpi = FileResolution;
    int m_paper = Letter;
    int m_orientation = Portrait;
    bool m_trackDefault = true;
    SheetPaintOptions m_options; // the alignment of the printer the job is for
    bool m_refused = false; // this document could not be opened; its other steps fail too
};
