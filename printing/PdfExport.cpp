#include "PdfExport.h"

#include "App.h"
#include "CoverSet.h"
#include "MsgBox.h"
#include "PrintAlignment.h"
#include "PrintCheck.h"
#include "PrintGroups.h"
#include "SystemPrinter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace PdfExport {

namespace {
const QString Title = QStringLiteral("Export PDF");
}

QString shownPath(const QString &path)
{
    const QString native = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (native.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + native.mid(home.size());
    return QDir::toNativeSeparators(native);
}

QString askFile(QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export PDF"),
                                                folder + QStringLiteral("/Kovra 2 covers.pdf"),
                                                QStringLiteral("PDF documents (*.pdf)"));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    return path;
}

void run(const CoverSet &set, QWidget *parent, PaperPolicy policy, const Sources &sources)
{
    const CoverPrintJob::Selection selection = set.selection();
    if (PrintGroups::printedOf(selection.ticked).isEmpty()) {
        MsgBox::show(parent, QStringLiteral("Please select a cover option to print!"), MsgBox::OKOnly | MsgBox::Critical,
                     QStringLiteral("No Cover Option Selected!"));
        return;
    }
    // The file takes the printer's papers and places; nothing of its state or alignment.
    SystemPrinter file;
    const PrinterCapabilities printer = sources.printer ? sources.printer() : PrinterCapabilities{};
    file.setOutputFile(QStringLiteral("unused.pdf"), printer);
    const PrinterCapabilities caps = file.capabilities();

    const PrintAlignment::Choice marks = PrintAlignment::storedFor(caps); // cut marks; no alignment for a file
    const PrintCheck::Job job = PrintCheck::prepare(selection, caps, policy, marks.cutMarks);
    const QList<PrintCheck::Finding> findings = PrintCheck::check(selection, job, caps, {policy, marks, {}});
    if (PrintCheck::refuses(findings)) {
        MsgBox::show(parent, PrintCheck::wordsOf(findings, PrintCheck::Weight::Refusal), MsgBox::OKOnly | MsgBox::Exclamation,
                     Title);
        return;
    }
    if (job.plan.sheets.isEmpty())
        return;
    if (PrintCheck::warns(findings)
        && MsgBox::show(parent, PrintCheck::wordsOf(findings, PrintCheck::Weight::Warning) + QStringLiteral("\nSave the PDF anyway?"),
                        MsgBox::OKCancel | MsgBox::Exclamation, Title)
               != MsgBox::OK)
        return;

    const QString path = sources.askFile ? sources.askFile(parent) : QString();
    if (path.isEmpty())
        return;
    file.setOutputFile(path, printer);
    const bool saved = CoverPrintJob::replay(job.plan, selection, file, CoverPrintJob::OnFailure::Stop,
                                             [&](const PlannedSheet &sheet) { return PrintAlignment::marksFor(sheet, caps, marks); });
    if (saved)
        MsgBox::show(parent, QStringLiteral("Saved to %1").arg(shownPath(path)), MsgBox::OKOnly | MsgBox::Information, Title);
    else
        MsgBox::show(parent, QStringLiteral("The covers could not be saved to %1.").arg(QDir::toNativeSeparators(path)),
                     MsgBox::OKOnly | MsgBox::Exclamation, App::Title());
}

} // namespace PdfExport
