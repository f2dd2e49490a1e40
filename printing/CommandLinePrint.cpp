#include "CommandLinePrint.h"

#include "PrintAlignment.h"
#include "PrintCheck.h"
#include "PrintSettings.h"
#include "PrintSetup.h"
#include "CupsJobChoices.h"
#include "FitModeSettings.h"

#include "AlbumFill.h"
#include "AlbumFolderReader.h"
#include "Cases.h"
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

// Which discs of the album were printed, for the line that says what was done.
QString discsChosen(const AlbumInfo &read, int disc)
{
    const QString title = read.title.isEmpty() ? QStringLiteral("the album") : QStringLiteral("\u201C%1\u201D").arg(read.title);
    if (read.discs.size() <= 1)
        return QStringLiteral("from %1").arg(title);
    if (disc > 0)
        return QStringLiteral("from disc %1 of %2").arg(disc).arg(title);
    return QStringLiteral("from all %1 discs of %2").arg(read.discs.size()).arg(title);
}

// The words of the request on each cover; false, with the reason, when the
// track list cannot be read or some words do not fit their cover. The album's
// words stand in for those the request leaves out.
bool addWords(const Request &request, const AlbumInfo *album, CoverPrintJob::Selection &selection, QString &why)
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
    QString title = request.title;
    QString artist = request.artist;
    QString spine = request.spine;
    bool tracksOfAlbum = false;
    if (album) {
        const AlbumText from = AlbumWords::coverWords(*album);
        if (title.isEmpty())
            title = from.frontTitle;
        if (artist.isEmpty())
            artist = from.frontArtist;
        // The album's spine is made of its own title and artist.
        if (spine.isEmpty() && request.title.isEmpty() && request.artist.isEmpty())
            spine = from.spine;
        if (request.tracks.isEmpty()) {
            tracks = AlbumFill::trackText(*album);
            tracksOfAlbum = true;
        }
    }
    if (title.isEmpty() && artist.isEmpty() && spine.isEmpty() && tracks.trimmed().isEmpty())
        return true;
    for (CoverKind kind : selection.ticked) {
        CoverWords words = CoverWords::defaults(kind, title, artist, spine, tracks, request.font);
        if (words.isEmpty())
            continue;
        if (tracksOfAlbum)
            for (WordBlock &block : words.blocks)
                if (block.role == WordRole::Tracks)
                    block.numbered = false; // the album's lines carry their numbers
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
    // The screen copy a loaded picture keeps is never shown here: keep it tiny.
    set.setScreenCover(QSize(16, 16));
    QStringList notLoaded;
    if (!set.loadContents(opened.contents, &notLoaded))
        return failed(Failed, QStringLiteral("the cover set %1 could not be opened: none of its pictures could be "
                                             "used (%2).")
                                  .arg(file, (skipped + notLoaded).join(QStringLiteral("; "))));
    skipped += notLoaded;
    if (!skipped.isEmpty())
        *warning = QStringLiteral("the cover set %1 was opened without %2.").arg(file, skipped.join(QStringLiteral("; ")));
    if (set.ticked().isEmpty() && !set.isMoreTicked())
        return failed(Failed, QStringLiteral("the cover set %1 has no cover ticked for printing.").arg(file));
    if (set.isMoreTicked() && set.morePicture(set.moreKind()).isNull())
        return failed(Failed, QStringLiteral("the %1 cover is ticked in the cover set %2 but has no picture.")
                                  .arg(CoverPrintJob::coverName(CoverKind::Front, set.moreKind()), file));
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
    const bool withAlbum = !request.album.isEmpty();
    QMap<CoverKind, QString> covers = request.covers;
    if (withAlbum && covers.isEmpty() && request.caseKey.isEmpty()) {
        covers.insert(CoverKind::Front, QString());
        covers.insert(CoverKind::Back, QString());
    }
    const QList<CoverKind> kinds = covers.keys();
    const Cases &cases = Cases::installed();
    if (!request.caseKey.isEmpty()) {
        const CaseKind *kind = cases.kind(request.caseKey);
        if (!kind || kind->catalogueKind) {
            QStringList keys;
            for (const CaseKind *k : cases.moreKinds())
                keys.append(k->key);
            return failed(Usage, QStringLiteral("--case takes one of %1, not '%2'.")
                                     .arg(listOf(keys, QStringLiteral("or")), request.caseKey));
        }
        if (!kinds.isEmpty())
            return failed(Usage, QStringLiteral("--case prints alone: it cannot be printed with %1.").arg(optionsOf(kinds)));
    }
    if (!request.stock.isEmpty() && !cases.stock(request.stock))
        return failed(Usage, QStringLiteral("there is no label stock '%1'.").arg(request.stock));
    if (kinds.isEmpty() && !request.caseKey.isEmpty()) {
        // nothing more to check of the eight
    } else if (kinds.isEmpty()) {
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

    for (CoverKind kind : kinds)
        if (covers.value(kind).isEmpty() && !withAlbum)
            return failed(Usage, QStringLiteral("%1 needs a picture file.").arg(option(kind)));

    std::optional<AlbumInfo> album;
    QString albumSaid;
    if (withAlbum) {
        const AlbumRead read = AlbumFolderReader::read(request.album);
        if (!read.ok)
            return failed(Failed, read.error);
        if (request.disc > 0 && std::none_of(read.album.discs.begin(), read.album.discs.end(),
                                             [&](const DiscInfo &d) { return d.number == request.disc; })) {
            QStringList numbers;
            for (const DiscInfo &d : read.album.discs)
                numbers.append(QString::number(d.number));
            return failed(Failed, QStringLiteral("the album in %1 has no disc %2 (its discs: %3).")
                                      .arg(request.album)
                                      .arg(request.disc)
                                      .arg(listOf(numbers)));
        }
        album = request.disc > 0 ? read.album.onlyDisc(request.disc) : read.album;
        albumSaid = discsChosen(read.album, request.disc);
    }

    // The covers named become a cover set, read by the job as the window's is.
    const FitModeSettings stored;
    CoverSet set;
    for (CoverKind kind : kinds) {
        const QString file = covers.value(kind);
        if (file.isEmpty()) {
            // The album's own picture, when it has one for this cover.
            const AlbumPicture from = kind == CoverKind::Front ? album->front
                                      : kind == CoverKind::Back ? album->back
                                                                : AlbumPicture();
            QString why;
            const Picture picture = AlbumFill::picture(from, QSize(16, 16), &why);
            if (picture.isNull() && !from.isNull())
                return failed(Failed, why.left(1).toLower() + why.mid(1));
            set.setPicture(kind, picture, from.source);
            set.setTicked(kind, true);
            continue;
        }
        if (!QFileInfo::exists(file))
            return failed(Failed, QStringLiteral("the %1 picture %2 does not exist.").arg(caption(kind), file));
        // Checked by its header and markers only: nothing is shown here, and
        // a JPEG that goes into the document as its own bytes is never
        // decoded at all. One damaged past its header fails when drawn.
        PictureCodec::Refusal why = PictureCodec::Refusal::None;
        const Picture picture = CheckPicture(file, &why);
        if (picture.isNull())
            return failed(Failed, QStringLiteral("the %1 picture %2 is refused: %3.")
                                      .arg(caption(kind), file, PictureCodec::reasonText(why)));
        set.setPicture(kind, picture, file);
        set.setTicked(kind, true);
        // The window's fit mode for the kind, unless this run says otherwise.
        set.setFitMode(kind, request.fit.value(kind, stored.mode(kind)));
    }
    if (!request.caseKey.isEmpty()) {
        const QString &file = request.caseFile;
        const QString name = cases.kind(request.caseKey)->name;
        if (file.isEmpty())
            return failed(Usage, QStringLiteral("--case needs a picture file: --case %1=FILE.").arg(request.caseKey));
        if (!QFileInfo::exists(file))
            return failed(Failed, QStringLiteral("the %1 picture %2 does not exist.").arg(name, file));
        // Checked by its header and markers only, as the eight kinds' pictures are.
        PictureCodec::Refusal why = PictureCodec::Refusal::None;
        const Picture picture = CheckPicture(file, &why);
        if (picture.isNull())
            return failed(Failed, QStringLiteral("the %1 picture %2 is refused: %3.")
                                      .arg(name, file, PictureCodec::reasonText(why)));
        set.setMoreKind(request.caseKey);
        set.setMorePicture(request.caseKey, picture, file);
        set.setMoreTicked(true);
    }
    return printSet(request, set, QString(), album ? &*album : nullptr, albumSaid);
}

Outcome runSet(const Request &request)
{
    if (!request.covers.isEmpty())
        return failed(Usage, QStringLiteral("a cover set and cover options cannot be used together."));
    if (!request.album.isEmpty())
        return failed(Usage, QStringLiteral("a cover set and --album cannot be used together."));
    if (!request.printer.isEmpty() && !request.pdf.isEmpty())
        return failed(Usage, QStringLiteral("--printer and --pdf cannot be used together."));
    CoverSet set;
    QString warning;
    if (const std::optional<Outcome> refused = openSet(request.coverSet, set, &warning))
        return *refused;
    return printSet(request, set, warning);
}

Outcome printSet(const Request &request, const CoverSet &set, const QString &warning, const AlbumInfo *album,
                 const QString &albumSaid)
{
    CoverPrintJob::Selection selection = set.selection();
    // --fit holds for a cover set's covers too, for this run.
    for (auto it = request.fit.constBegin(); it != request.fit.constEnd(); ++it)
        selection.fit.insert(it.key(), it.value());

    if (QString why; !addWords(request, album, selection, why))
        return failed(Failed, why);

    SystemPrinter printer;
    printer.setAllOrNothing(true);
    QString where;
    if (!request.pdf.isEmpty()) {
        printer.setOutputFile(request.pdf);
        if (request.dpi > 0)
            printer.setFileResolution(request.dpi);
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
    // The printer's own alignment and the Cut Marks choice, as the window prints on it (read, never written).
    PrintAlignment::Choice alignment = PrintAlignment::storedFor(caps);
    if (request.cutMarks)
        alignment.cutMarks = *request.cutMarks;
    CoverPrintJob::JobOptions options;
    options.policy = policy;
    options.stock = request.stock;
    options.bleedMm = request.bleedMm;
    options.cutMarks = alignment.cutMarks;
    PrintCheck::Job job = PrintCheck::prepare(selection, caps, options);
    // An album's covers print with its words where it has no picture for them.
    if (album && !job.missing.isEmpty()) {
        job.printed = PrintGroups::printedOf(selection.ticked);
        job.missing.clear();
        job.plan = CoverPrintJob::plannedFor(job.printed, selection, caps, options);
    }
    const SheetPlan &plan = job.plan;
    const QList<PrintCheck::Finding> findings = PrintCheck::check(selection, job, caps, {policy, alignment, where});
    QStringList warnings;
    QString stopped;
    QStringList notes;
    for (const PrintCheck::Finding &f : findings) {
        if (f.weight == PrintCheck::Weight::Refusal)
            return failed(Failed, f.line);
        if (f.weight == PrintCheck::Weight::Notice)
            continue; // soft pictures: their own lines on stderr, below
        if (f.weight == PrintCheck::Weight::Note) {
            // The disc tray is what the job does, not a word about it.
            if (f.cause != PrintCheck::Cause::DiscTray)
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
    if (CoverPrintJob::printsOnDiscTray(plan, caps, options))
        printer.setDiscMedium(caps.discAttribute, caps.discKeyword);
    const auto marks = [&](const PlannedSheet &sheet) { return PrintAlignment::marksFor(sheet, caps, alignment); };
    if (!CoverPrintJob::replay(plan, selection, printer, CoverPrintJob::OnFailure::Stop, marks))
        return failed(Failed, caps.isFile ? QStringLiteral("the covers could not be written to %1.").arg(where)
                                          : QStringLiteral("%1 did not take the covers.").arg(where));

    Outcome done{Done, {}, warning, CoverPrintJob::softLines(plan, selection)};
    const QString albumPart = albumSaid.isEmpty() ? QString() : QLatin1Char(' ') + albumSaid;
    done.message = caps.isFile ? QStringLiteral("%1 written to %2%3.").arg(sheetsOn(plan), where, albumPart)
                               : QStringLiteral("%1 sent to %2%3.").arg(sheetsOn(plan), where, albumPart);
    QStringList told; // what opening the set said, and what was printed anyway (--force)
    if (!warning.isEmpty())
        told.append(warning);
    told += warnings;
    if (!stopped.isEmpty())
        told.append(stopped);
    told += notes;
    // What the album reader skipped is worth a line beside the job.
    if (album && !album->warnings.isEmpty())
        told.append(album->warnings.join(QLatin1Char(' ')));
    done.warning = told.join(QLatin1Char('\n'));
    return done;
}

} // namespace CommandLinePrint
