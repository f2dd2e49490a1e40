#include "CommandLinePrint.h"

#include "PrintAlignment.h"
#include "PrintCheck.h"
#include "PrintSettings.h"
#include "PrintSetup.h"
#include "CupsJobChoices.h"
#include "FitModeSettings.h"

#include "CoverPrintJob.h"
#include "CoverSet.h"
#include "CoverSetFile.h"
#include "CoverText.h"
#include "CupsDestinations.h"
#include "PaperSizes.h"
#include "PictureLoader.h"
#include "PrintGroups.h"
#include "SafeOutputFile.h"
#include "SystemPrinter.h"
#include "Twips.h"

#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QStringList>

namespace CommandLinePrint {

namespace {

// The screen copy a loaded picture keeps is never shown here: keep it tiny.
constexpr QSize NoScreen{16, 16};

using CoverText::caption;
using CoverText::listOf;

QString option(CoverKind kind)
{
    return QStringLiteral("--") + optionName(kind);
}

QString optionsOf(const QList<CoverKind> &kinds, const QString &conjunction = QStringLiteral("and"))
{
    QStringList names;
    for (CoverKind kind : kinds)
        names.append(option(kind));
    return listOf(names, conjunction);
}

Outcome failed(int status, const QString &message)
{
    return Outcome{status, message, {}};
}

QString standaloneOptions()
{
    QList<CoverKind> alone(PrintGroups::StandaloneOrder.begin(), PrintGroups::StandaloneOrder.end());
    return optionsOf(alone);
}

QString sheetsOn(const SheetPlan &plan)
{
    QStringList papers;
    for (int paper : plan.papers())
        papers.append(PaperSizes::name(paper));
    const qsizetype n = plan.sheets.size();
    return QStringLiteral("%1 %2 of %3 paper").arg(n).arg(n == 1 ? QStringLiteral("sheet") : QStringLiteral("sheets"),
                                                          papers.join(QStringLiteral(" and ")));
}

// The words of the request on each cover; false, with the reason, when the
// track list cannot be read or some words do not fit their cover.
bool addWords(const Request &request, CoverPrintJob::Selection &selection, QString &why)
{
    QString tracks;
    if (!request.tracks.isEmpty()) {
        QFile file(request.tracks);
        if (!file.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("the track list %1 cannot be read: %2.").arg(request.tracks, file.errorString());
            return false;
        }
        tracks = QString::fromUtf8(file.readAll());
        tracks.remove(QLatin1Char('\r'));
    }
    // Qt would quietly set the words in another font.
    if (!request.font.isEmpty() && !QFontDatabase::families().contains(request.font, Qt::CaseInsensitive)) {
        why = QStringLiteral("there is no font family named %1 ('fc-list : family' lists them).").arg(request.font);
        return false;
    }
    if (request.title.isEmpty() && request.artist.isEmpty() && request.spine.isEmpty() && tracks.trimmed().isEmpty())
        return true;
    for (CoverKind kind : selection.ticked) {
        const CoverWords words =
            CoverWords::defaults(kind, request.title, request.artist, request.spine, tracks, request.font);
        if (words.isEmpty())
            continue;
        selection.words.insert(kind, words);
        const CoverPrintJob::CoverWordsLaidOut laid = CoverPrintJob::wordsFor(kind, selection);
        if (laid.linesLeftOut > 0) {
            why = QStringLiteral("the words do not all fit on the %1 cover even at 6 pt: %2 %3 would be left out.")
                      .arg(caption(kind))
                      .arg(laid.linesLeftOut)
                      .arg(laid.linesLeftOut == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
            return false;
        }
    }
    return true;
}

} // namespace

QString optionName(CoverKind kind)
{
    return QString::fromLatin1(CoverCatalogue::info(kind).TabCaption).toLower();
}

std::optional<QPair<CoverKind, FitMode>> fitChoice(const QString &value)
{
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    const QString kind = value.left(eq).trimmed().toLower();
    const QString mode = value.mid(eq + 1).trimmed().toLower();
    std::optional<FitMode> fit;
    if (mode == QLatin1String("stretch"))
        fit = FitMode::Stretch;
    else if (mode == QLatin1String("fit"))
        fit = FitMode::Fit;
    else if (mode == QLatin1String("fill"))
        fit = FitMode::Fill;
    if (!fit)
        return std::nullopt;
    for (CoverKind k : CoverCatalogue::kinds())
        if (optionName(k) == kind)
            return qMakePair(k, *fit);
    return std::nullopt;
}

std::optional<PaperPolicy> paperPolicy(const QString &value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("auto"))
        return PaperPolicy::Automatic;
    if (v == QLatin1String("letter"))
        return PaperPolicy::LetterLegal;
    if (v == QLatin1String("a4"))
        return PaperPolicy::A4;
    return std::nullopt;
}

namespace {

// The set in the file, as the window opens it; a null outcome when it opened.
std::optional<Outcome> openSet(const QString &file, CoverSet &set, QString *warning)
{
    if (!QFileInfo::exists(file))
        return failed(Failed, QStringLiteral("the cover set %1 does not exist.").arg(file));
    const CoverSetFile::Opened opened = CoverSetFile::read(file);
    if (!opened.ok())
        return failed(Failed, QStringLiteral("the cover set %1 could not be opened: %2.").arg(file, opened.error));
    QStringList skipped;
    for (const CoverSetFile::Skipped &s : opened.skipped)
        skipped.append(s.text());
    set.setScreenCover(NoScreen);
    QStringList notLoaded;
    if (!set.loadContents(opened.contents, &notLoaded))
        return failed(Failed, QStringLiteral("the cover set %1 could not be opened: none of its pictures could be "
                                             "used (%2).")
                                  .arg(file, (skipped + notLoaded).join(QStringLiteral("; "))));
    skipped += notLoaded;
    if (!skipped.isEmpty())
        *warning = QStringLiteral("the cover set %1 was opened without %2.").arg(file, skipped.join(QStringLiteral("; ")));
    if (set.ticked().isEmpty())
        return failed(Failed, QStringLiteral("the cover set %1 has no cover ticked for printing.").arg(file));
    for (CoverKind kind : set.ticked())
        if (set.picture(kind).isNull())
            return failed(Failed, QStringLiteral("the %1 cover is ticked in the cover set %2 but has no picture.")
                                      .arg(caption(kind), file));
    return std::nullopt;
}

} // namespace

Outcome run(const Request &request)
{
    if (!request.coverSet.isEmpty())
        return runSet(request);
    // The command first: nothing is read or asked of the print system for a wrong one.
    const QList<CoverKind> kinds = request.covers.keys();
    if (kinds.isEmpty()) {
        constexpr auto all = CoverCatalogue::kinds();
        return failed(Usage, QStringLiteral("--print needs a cover: %1.")
                                 .arg(optionsOf(QList<CoverKind>(all.begin(), all.end()), QStringLiteral("or"))));
    }
    if (!PrintGroups::mayPrintTogether(kinds))
        return failed(Usage, QStringLiteral("%1 cannot be printed together: %2 each print alone.")
                                 .arg(optionsOf(kinds), standaloneOptions()));
    if (!request.printer.isEmpty() && !request.pdf.isEmpty())
        return failed(Usage, QStringLiteral("--printer and --pdf cannot be used together."));

    // Before any work: a special file or a link at the name is refused, never replaced.
    if (!request.pdf.isEmpty())
        if (const QString why = SafeOutputFile::refusal(request.pdf); !why.isEmpty())
            return failed(Failed, why + QLatin1Char('.'));

    // The covers named become a cover set, read by the job as the window's is.
    const FitModeSettings stored;
    CoverSet set;
    for (CoverKind kind : kinds) {
        const QString file = request.covers.value(kind);
        if (file.isEmpty())
            return failed(Usage, QStringLiteral("%1 needs a picture file.").arg(option(kind)));
        if (!QFileInfo::exists(file))
            return failed(Failed, QStringLiteral("the %1 picture %2 does not exist.").arg(caption(kind), file));
        QString why;
        const Picture picture = LoadPicture(file, NoScreen, &why);
        if (picture.isNull())
            return failed(Failed, QStringLiteral("the %1 picture %2 is refused: %3.").arg(caption(kind), file, why));
        set.setPicture(kind, picture, file);
        set.setTicked(kind, true);
        // The window's fit mode for the kind, unless this run says otherwise.
        set.setFitMode(kind, request.fit.value(kind, stored.mode(kind)));
    }
    return printSet(request, set, QString());
}

Outcome runSet(const Request &request)
{
    if (!request.covers.isEmpty())
        return failed(Usage, QStringLiteral("a cover set and cover options cannot be used together."));
    if (!request.printer.isEmpty() && !request.pdf.isEmpty())
        return failed(Usage, QStringLiteral("--printer and --pdf cannot be used together."));
    CoverSet set;
    QString warning;
    if (const std::optional<Outcome> refused = openSet(request.coverSet, set, &warning))
        return *refused;
    return printSet(request, set, warning);
}

Outcome printSet(const Request &request, const CoverSet &set, const QString &warning)
{
    CoverPrintJob::Selection selection = set.selection();
    // --fit holds for a cover set's covers too, for this run.
    for (auto it = request.fit.constBegin(); it != request.fit.constEnd(); ++it)
        selection.fit.insert(it.key(), it.value());

    if (QString why; !addWords(request, selection, why))
        return failed(Failed, why);

    SystemPrinter printer;
    QString where;
    if (!request.pdf.isEmpty()) {
        printer.setOutputFile(request.pdf);
        where = request.pdf;
    } else if (!request.printer.isEmpty()) {
        const auto named = CupsDestinations::find(request.printer);
        if (!named)
            return failed(Failed, QStringLiteral("there is no printer named %1 ('lpstat -e' lists them).")
                                      .arg(request.printer));
        printer.setDestination(named->name);
        where = named->name;
    } else {
        if (CupsDestinations::all().isEmpty())
            return failed(Failed, QStringLiteral("no printer is set up: name one with --printer NAME, "
                                                 "or write the covers to a file with --pdf FILE."));
        where = printer.deviceName();
    }

    const PrinterCapabilities caps = printer.capabilities();
    if (!caps.known())
        return failed(Failed, QStringLiteral("%1 cannot be reached.")
                                  .arg(where.isEmpty() ? QStringLiteral("the default printer") : where));
    if (!caps.isFile)
        where = caps.name;
    const PaperPolicy policy = request.paper.value_or(PrintSettings().paper());
    PrintAlignment::Choice alignment = PrintAlignment::storedFor(caps);
    if (request.cutMarks)
        alignment.cutMarks = *request.cutMarks;
    const PrintCheck::Job job = PrintCheck::prepare(selection, caps, policy, alignment.cutMarks);
    const SheetPlan &plan = job.plan;
    const QList<PrintCheck::Finding> findings = PrintCheck::check(selection, job, caps, {policy, alignment, where});
    QStringList warnings;
    QString stopped;
    QStringList notes;
    for (const PrintCheck::Finding &f : findings) {
        if (f.weight == PrintCheck::Weight::Refusal)
            return failed(Failed, f.line);
        if (f.weight == PrintCheck::Weight::Notice)
            continue; // for the preview, where the sheets are looked at
        if (f.weight == PrintCheck::Weight::Note) {
            notes.append(f.line);
            continue;
        }
        // A stopped queue keeps the job until it is started: sent, with a word.
        if (f.cause == PrintCheck::Cause::Stopped)
            stopped = f.line;
        else
            warnings.append(f.line);
    }
    if (!warnings.isEmpty() && !request.force)
        return failed(Failed, warnings.join(QLatin1Char('\n')));
    if (plan.sheets.isEmpty())
        return failed(Failed, QStringLiteral("nothing to print."));

    // Print Setup's choices for this printer, as the window's jobs carry them; --copies for this run.
    if (!caps.isFile) {
        const QString destination = caps.name;
        const int copies = request.copies;
        printer.setJobOptions([destination, copies](const QString &) {
            JobSetup setup = PrintSetup().setupFor(destination);
            if (copies > 0)
                setup.copies = copies;
            return PrintSetup::jobOptions(PrintSetup::settled(setup), CupsJobChoices::read(destination));
        });
    }
    // The printer's own alignment and the cut marks, as the window prints on it (read, never written).
    printer.setAdjustment(alignment.adjustment);
    if (!CoverPrintJob::replay(plan, selection, printer, CoverPrintJob::OnFailure::Stop,
                               [&](const PlannedSheet &sheet) { return PrintAlignment::marksFor(sheet, caps, alignment); }))
        return failed(Failed, caps.isFile ? QStringLiteral("the covers could not be written to %1.").arg(where)
                                          : QStringLiteral("%1 did not take the covers.").arg(where));

    Outcome done{Done, {}, warning};
    done.message = caps.isFile ? QStringLiteral("%1 written to %2.").arg(sheetsOn(plan), where)
                               : QStringLiteral("%1 sent to %2.").arg(sheetsOn(plan), where);
    QStringList told; // what opening the set said, and what was printed anyway (--force)
    if (!warning.isEmpty())
        told.append(warning);
    told += warnings;
    if (!stopped.isEmpty())
        told.append(stopped);
    told += notes;
    done.warning = told.join(QLatin1Char('\n'));
    return done;
}

} // namespace CommandLinePrint
