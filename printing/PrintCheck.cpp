#include "PrintCheck.h"

#include "Cases.h"
#include "CoverSet.h"
#include "CoverText.h"
#include "PaperSizes.h"
#include "PrintGroups.h"
#include "Resolution.h"
#include "Twips.h"

#include <QStringList>

#include <algorithm>

namespace PrintCheck {

namespace {

QString inchesAndMm(double twips)
{
    return QStringLiteral("%1 mm (%2 in)").arg(twips / Twips::PerMillimetre, 0, 'f', 1).arg(twips / 1440.0, 0, 'f', 2);
}

QString mm(double twips)
{
    return QStringLiteral("%1 mm").arg(twips / Twips::PerMillimetre, 0, 'f', 1);
}

QString edgesOf(const Overhang &o, QString (*measure)(double))
{
    QStringList edges;
    if (o.right > 0)
        edges.append(QStringLiteral("%1 at its right edge").arg(measure(o.right)));
    if (o.bottom > 0)
        edges.append(QStringLiteral("%1 at its bottom edge").arg(measure(o.bottom)));
    // A place on pre-cut stock can reach into the border on any side.
    if (o.left > 0)
        edges.append(QStringLiteral("%1 at its left edge").arg(measure(o.left)));
    if (o.top > 0)
        edges.append(QStringLiteral("%1 at its top edge").arg(measure(o.top)));
    return edges.join(QStringLiteral(" and "));
}

QString covers(const QList<CoverKind> &kinds)
{
    return kinds.size() == 1 ? QStringLiteral("the %1 cover").arg(CoverText::listOf(kinds))
                             : QStringLiteral("the %1 covers").arg(CoverText::listOf(kinds));
}

} // namespace

Job prepare(const CoverPrintJob::Selection &selection, const PrinterCapabilities &printer, PaperPolicy policy,
            bool cutMarks)
{
    CoverPrintJob::JobOptions options;
    options.policy = policy;
    options.cutMarks = cutMarks;
    return prepare(selection, printer, options);
}

Job prepare(const CoverPrintJob::Selection &selection, const PrinterCapabilities &printer,
            const CoverPrintJob::JobOptions &options)
{
    Job job;
    job.options = options;
    job.printed = PrintGroups::printedOf(selection.ticked);
    job.missing = CoverPrintJob::withoutPicture(job.printed, selection, printer);
    for (CoverKind kind : std::as_const(job.missing))
        job.printed.removeAll(kind);
    // The case of the "More" tab plans with the others, and may be all there is.
    if (!job.printed.isEmpty() || !selection.more.isEmpty())
        job.plan = CoverPrintJob::plannedFor(job.printed, selection, printer, options);
    return job;
}

QList<Finding> check(const CoverPrintJob::Selection &selection, const Job &job, const PrinterCapabilities &printer,
                     const Options &options)
{
    QList<Finding> found;
    const QString name = printer.name.isEmpty() ? QStringLiteral("the printer") : printer.name;
    const QString who = printer.name.isEmpty() ? QStringLiteral("The printer") : printer.name;
    const QString where = options.where.isEmpty() ? name : options.where;
    const SheetPlan &plan = job.plan;

    if (!selection.more.isEmpty() && printer.known() && selection.morePicture.isNull()) {
        const QString cover = CoverPrintJob::coverName(CoverKind::Front, selection.more);
        found.append({Cause::MoreNoPicture, Weight::Refusal,
                      QStringLiteral("The %1 cover has no picture. Choose a picture for each cover you want to print.").arg(cover),
                      QStringLiteral("the %1 cover has no picture.").arg(cover)});
    }

    if (!job.missing.isEmpty()) {
        const QString what = job.missing.size() == 1
                                 ? QStringLiteral("The %1 cover has no picture.").arg(CoverText::listOf(job.missing))
                                 : QStringLiteral("The %1 covers have no picture.").arg(CoverText::listOf(job.missing));
        if (job.printed.isEmpty() && selection.more.isEmpty())
            found.append({Cause::NoPictureAtAll, Weight::Refusal,
                          what + QStringLiteral(" Choose a picture for each cover you want to print."),
                          QStringLiteral("%1 no picture.").arg(covers(job.missing) + (job.missing.size() == 1 ? QStringLiteral(" has") : QStringLiteral(" have")))});
        else
            found.append({Cause::NoPicture, Weight::Warning,
                          what + QStringLiteral(" Print the %1 cover%2 without it?")
                                     .arg(CoverText::listOf(job.printed), job.printed.size() > 1 ? QStringLiteral("s") : QString()),
                          QStringLiteral("%1 no picture.").arg(covers(job.missing) + (job.missing.size() == 1 ? QStringLiteral(" has") : QStringLiteral(" have")))});
    }

    if (!plan.notOnStock.isEmpty()) {
        QStringList lines;
        QStringList named;
        const Stock *stock = Cases::installed().stock(job.options.stock);
        for (const QString &key : plan.notOnStock) {
            const std::optional<CoverKind> kind = CoverSet::kindFromKey(key);
            const QString cover = CoverPrintJob::coverName(kind.value_or(CoverKind::Front), kind ? QString() : key);
            lines.append(QStringLiteral("The %1 cover is not printed: %2 has no place for it.")
                             .arg(cover, stock ? stock->menuText() : QStringLiteral("the label stock")));
            named.append(QStringLiteral("the ") + cover + QStringLiteral(" cover"));
        }
        const QString line = QStringLiteral("the label stock has no place for %1.").arg(CoverText::listOf(named));
        if (plan.sheets.isEmpty())
            found.append({Cause::NotOnStock, Weight::Refusal, lines.join(QLatin1Char('\n')), line});
        else
            found.append({Cause::NotOnStock, Weight::Warning, lines.join(QLatin1Char('\n')) + QStringLiteral("\nThe others print."), line});
    }

    if (!plan.fitsNoPaperKeys.isEmpty()) {
        QStringList lines;
        for (const QString &key : plan.fitsNoPaperKeys)
            lines.append(QStringLiteral("The %1 cover is not printed: no paper %2 offers holds it at its true size.")
                             .arg(CoverPrintJob::coverName(CoverKind::Front, key), name));
        const QString line = QStringLiteral("no paper %1 offers holds the %2 cover at its true size.")
                                 .arg(where, CoverPrintJob::coverName(CoverKind::Front, plan.fitsNoPaperKeys.first()));
        if (plan.sheets.isEmpty())
            found.append({Cause::FitsNoPaperKey, Weight::Refusal, lines.join(QLatin1Char('\n')), line});
        else
            found.append({Cause::FitsNoPaperKey, Weight::Warning, lines.join(QLatin1Char('\n')) + QStringLiteral("\nThe others print."), line});
    }

    if (!plan.fitsNoPaper.isEmpty()) {
        QStringList lines;
        QStringList named;
        for (CoverKind kind : plan.fitsNoPaper) {
            lines.append(QStringLiteral("The %1 is not printed: no paper %2 offers holds it at its true size.")
                             .arg(CoverText::sized(kind), name));
            named.append(QStringLiteral("the ") + CoverText::sized(kind));
        }
        const QString line = QStringLiteral("no paper %1 offers holds %2 at its true size.").arg(where, CoverText::listOf(named));
        if (plan.sheets.isEmpty())
            found.append({Cause::NothingFits, Weight::Refusal, lines.join(QLatin1Char('\n')), line});
        else
            found.append({Cause::FitsNoPaper, Weight::Warning, lines.join(QLatin1Char('\n')) + QStringLiteral("\nThe others print."),
                          line});
    }

    if (plan.paperNotOffered != 0)
        found.append({Cause::PaperNotOffered, Weight::Warning,
                      QStringLiteral("%1 does not offer %2 paper, so the covers may not print at their true size.")
                          .arg(who, PaperSizes::name(plan.paperNotOffered)),
                      QStringLiteral("%1 does not offer %2 paper, so the covers would not print at their true size; "
                                     "try --paper auto.")
                          .arg(where, PaperSizes::name(plan.paperNotOffered))});

    for (const Overhang &o : plan.overhangs)
        found.append({Cause::Overhang, Weight::Warning,
                      QStringLiteral("The %1 cover is larger than what %2 can print on %3 paper: %4 will not print.")
                          .arg(CoverPrintJob::coverName(o.kind, o.key), name, PaperSizes::name(o.paper), edgesOf(o, &inchesAndMm)),
                      QStringLiteral("the %1 cover is larger than what %2 prints on %3 paper: %4 would be cut off.")
                          .arg(CoverPrintJob::coverName(o.kind, o.key), where, PaperSizes::name(o.paper), edgesOf(o, &mm))});

    if (const QString lost = PrintAlignment::lostLine(plan, printer, options.alignment.adjustment); !lost.isEmpty()) {
        QString line = lost;
        line[0] = line[0].toLower();
        found.append({Cause::AlignmentCut, Weight::Warning, lost, line});
    }

    if (const QString unmarked = PrintAlignment::unmarkedLine(plan, printer, options.alignment); !unmarked.isEmpty())
        found.append({Cause::Unmarked, Weight::Note, unmarked, unmarked});

    if (printer.known() && !printer.isFile) {
        if (!printer.accepting) {
            const QString text = printer.stateMessage.isEmpty()
                                     ? QStringLiteral("%1 is not accepting jobs.").arg(who)
                                     : QStringLiteral("%1 is not accepting jobs: %2.").arg(who, printer.stateMessage);
            const QString line = printer.stateMessage.isEmpty()
                                     ? QStringLiteral("%1 is not accepting jobs.").arg(where)
                                     : QStringLiteral("%1 is not accepting jobs: %2.").arg(where, printer.stateMessage);
            found.append({Cause::NotAccepting, Weight::Refusal, text, line});
        } else if (printer.stopped) {
            found.append({Cause::Stopped, Weight::Warning,
                          printer.stateMessage.isEmpty() ? QStringLiteral("%1 is stopped.").arg(who)
                                                         : QStringLiteral("%1 is stopped: %2.").arg(who, printer.stateMessage),
                          printer.stateMessage.isEmpty()
                              ? QStringLiteral("%1 is stopped: the covers wait in its queue until it is started again.").arg(where)
                              : QStringLiteral("%1 is stopped (%2): the covers wait in its queue until it is started again.")
                                    .arg(where, printer.stateMessage)});
        }
    }

    // A picture spread thin over its cover prints soft: worth a look in the preview.
    for (const QString &soft : CoverPrintJob::softLines(plan, selection)) {
        QString line = soft;
        line[0] = line[0].toLower();
        found.append({Cause::SoftPicture, Weight::Notice, soft, line});
    }

    // A disc tray takes the disc itself; with no stock chosen the label goes there.
    if (CoverPrintJob::printsOnDiscTray(plan, printer, job.options)) {
        const QString text = QStringLiteral("%1 has a disc tray: the label prints on the disc; load the printable disc in it as the printer's guide says.").arg(who);
        QString line = text;
        line[0] = line[0].toLower();
        found.append({Cause::DiscTray, Weight::Note, text, line});
    }

    std::stable_sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        if (a.weight != b.weight)
            return int(a.weight) < int(b.weight);
        return int(a.cause) < int(b.cause);
    });
    return found;
}

bool refuses(const QList<Finding> &findings)
{
    return std::any_of(findings.begin(), findings.end(), [](const Finding &f) { return f.weight == Weight::Refusal; });
}

bool warns(const QList<Finding> &findings)
{
    return std::any_of(findings.begin(), findings.end(), [](const Finding &f) { return f.weight == Weight::Warning; });
}

QString wordsOf(const QList<Finding> &findings, Weight weight)
{
    QStringList lines;
    for (const Finding &f : findings)
        if (f.weight == weight)
            lines.append(f.words);
    return lines.join(QLatin1Char('\n'));
}

} // namespace PrintCheck
