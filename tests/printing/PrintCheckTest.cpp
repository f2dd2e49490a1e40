#include "PrintCheck.h"

#include <QImage>
#include <QTest>

using K = CoverKind;
using PrintCheck::Cause;
using PrintCheck::Weight;

Q_DECLARE_METATYPE(PrinterAdjustment)

namespace {

enum class State { Ready, Stopped, Rejecting };

struct Setup
{
    QList<K> ticked;
    QList<K> empty; // ticked without a picture
    QList<int> papers{1, 5, 9};
    PaperPolicy policy = PaperPolicy::Automatic;
    PrinterAdjustment adjustment{};
    State state = State::Ready;
    QSize pixels{2000, 2000}; // sharp enough for every cover
};

PrinterCapabilities printerFor(const Setup &s)
{
    PrinterCapabilities caps;
    caps.name = QStringLiteral("Office");
    for (int p : s.papers)
        caps.papers.append(PaperOffer{p, QMarginsF(18, 36, 18, 36)});
    caps.stopped = s.state == State::Stopped;
    caps.accepting = s.state != State::Rejecting;
    caps.stateMessage = s.state == State::Ready ? QString() : QStringLiteral("Out of paper");
    return caps;
}

CoverPrintJob::Selection selectionFor(const Setup &s)
{
    QImage image(s.pixels, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    CoverPrintJob::Selection selection;
    selection.ticked = s.ticked;
    for (K kind : s.ticked)
        selection.pictures.insert(kind, s.empty.contains(kind) ? Picture() : Picture::fromImage(image));
    return selection;
}

QString weightName(Weight w)
{
    return w == Weight::Refusal ? QStringLiteral("refusal") : w == Weight::Warning ? QStringLiteral("warning") : QStringLiteral("notice");
}

QString described(const QList<PrintCheck::Finding> &findings)
{
    QStringList out;
    for (const PrintCheck::Finding &f : findings)
        out.append(QStringLiteral("%1 %2").arg(weightName(f.weight)).arg(int(f.cause)));
    return out.join(QStringLiteral(", "));
}

QString expected(const QList<QPair<Weight, Cause>> &findings)
{
    QStringList out;
    for (const auto &[weight, cause] : findings)
        out.append(QStringLiteral("%1 %2").arg(weightName(weight)).arg(int(cause)));
    return out.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class PrintCheckTest : public QObject
{
    Q_OBJECT
private slots:
    // Each cause alone, and several together in one stable order: refusals
    // first, then warnings, each by cause, whatever order they arise in.
    void findings_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("findings");
        QTest::addColumn<QString>("words");  // the window's, one a line
        QTest::addColumn<QString>("line");   // the command line's first
        const auto R = Weight::Refusal;
        const auto W = Weight::Warning;
        const PrinterAdjustment left2{-2, 0, 100, 100};

        QTest::newRow("nothing to say") << Setup{{K::Front, K::Back}} << QString() << QString() << QString();
        QTest::newRow("one cover without a picture") << Setup{{K::Front, K::Inside, K::Back}, {K::Inside}}
            << expected({{W, Cause::NoPicture}})
            << "The Inside cover has no picture. Print the Front and Back covers without it?"
            << "the Inside cover has no picture.";
        QTest::newRow("no cover has a picture") << Setup{{K::Front, K::Back}, {K::Front, K::Back}}
            << expected({{R, Cause::NoPictureAtAll}})
            << "The Front and Back covers have no picture. Choose a picture for each cover you want to print."
            << "the Front and Back covers have no picture.";
        QTest::newRow("no paper holds the dvd") << Setup{{K::DVD}, {}, {1}}
            << expected({{R, Cause::NothingFits}})
            << "The DVD cover (10.69 x 7.13 in) is not printed: no paper Office offers holds it at its true size."
            << "no paper Office offers holds the DVD cover (10.69 x 7.13 in) at its true size.";
        QTest::newRow("ds past the border of a4") << Setup{{K::DS}, {}, {9}}
            << expected({{W, Cause::Overhang}})
            << "The DS cover is larger than what Office can print on A4 paper: 4.5 mm (0.18 in) at its right edge will not print."
            << "the DS cover is larger than what Office prints on A4 paper: 4.5 mm at its right edge would be cut off.";
        QTest::newRow("a fixed paper the printer lacks") << Setup{{K::SLIM}, {}, {9}, PaperPolicy::LetterLegal}
            << expected({{W, Cause::PaperNotOffered}})
            << "Office does not offer Legal paper, so the covers may not print at their true size."
            << "Office does not offer Legal paper, so the covers would not print at their true size; try --paper auto.";
        QTest::newRow("the alignment cuts a cover") << Setup{{K::DVD}, {}, {1, 5}, PaperPolicy::Automatic, left2}
            << expected({{W, Cause::AlignmentCut}})
            << "With the alignment of Office, 2.0 mm at the left of the DVD cover will not print."
            << "with the alignment of Office, 2.0 mm at the left of the DVD cover will not print.";
        QTest::newRow("a queue that refuses jobs")
            << Setup{{K::PSP}, {}, {1, 5, 9}, PaperPolicy::Automatic, {}, State::Rejecting}
            << expected({{R, Cause::NotAccepting}}) << "Office is not accepting jobs: Out of paper."
            << "Office is not accepting jobs: Out of paper.";
        QTest::newRow("a stopped queue") << Setup{{K::PSP}, {}, {1, 5, 9}, PaperPolicy::Automatic, {}, State::Stopped}
            << expected({{W, Cause::Stopped}}) << "Office is stopped: Out of paper."
            << "Office is stopped (Out of paper): the covers wait in its queue until it is started again.";
        QTest::newRow("three warnings, in their order")
            << Setup{{K::Front, K::Inside, K::Back}, {K::Inside}, {1, 5, 9}, PaperPolicy::Automatic, left2, State::Stopped}
            << expected({{W, Cause::NoPicture}, {W, Cause::AlignmentCut}, {W, Cause::Stopped}})
            << "The Inside cover has no picture. Print the Front and Back covers without it?\n"
               "With the alignment of Office, 2.0 mm at the left of the Front cover; 2.0 mm at the left of the Back cover will not print.\n"
               "Office is stopped: Out of paper."
            << "the Inside cover has no picture.";
        // 600 pixels over the DVD's 10.69 in: 56 dpi across.
        QTest::newRow("a picture too small for its cover") << Setup{{K::DVD}, {}, {1, 5}, PaperPolicy::Automatic, {}, State::Ready, {600, 600}}
            << expected({{Weight::Notice, Cause::SoftPicture}}) << "The DVD cover prints at 56 dpi: it will look soft."
            << "the DVD cover prints at 56 dpi: it will look soft.";
        QTest::newRow("a notice goes after the warnings")
            << Setup{{K::PSP}, {}, {1, 5, 9}, PaperPolicy::Automatic, {}, State::Stopped, {800, 800}}
            << expected({{W, Cause::Stopped}, {Weight::Notice, Cause::SoftPicture}})
            << "Office is stopped: Out of paper.\nThe PSP cover prints at 97 dpi: it will look soft."
            << "Office is stopped (Out of paper): the covers wait in its queue until it is started again.";
        QTest::newRow("a refusal goes before the warnings")
            << Setup{{K::DS}, {}, {9}, PaperPolicy::Automatic, {}, State::Rejecting}
            << expected({{R, Cause::NotAccepting}, {W, Cause::Overhang}})
            << "Office is not accepting jobs: Out of paper.\n"
               "The DS cover is larger than what Office can print on A4 paper: 4.5 mm (0.18 in) at its right edge will not print."
            << "Office is not accepting jobs: Out of paper.";
    }

    void findings()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, findings);
        QFETCH(QString, words);
        QFETCH(QString, line);
        const PrinterCapabilities caps = printerFor(setup);
        const CoverPrintJob::Selection selection = selectionFor(setup);
        const PrintCheck::Job job = PrintCheck::prepare(selection, caps, setup.policy);
        PrintAlignment::Choice alignment;
        alignment.adjustment = setup.adjustment;
        const QList<PrintCheck::Finding> found = PrintCheck::check(selection, job, caps, {setup.policy, alignment, {}});
        QCOMPARE(described(found), findings);
        QStringList all;
        for (const PrintCheck::Finding &f : found)
            all.append(f.words);
        QCOMPARE(all.join(QLatin1Char('\n')), words);
        QCOMPARE(found.isEmpty() ? QString() : found.first().line, line);
        // A cover without a picture is never planned: it would come out as blank paper.
        for (const PlannedSheet &sheet : job.plan.sheets)
            for (const PlannedCover &c : sheet.covers)
                QVERIFY(!setup.empty.contains(c.kind));
    }

    // A file has no state to check and no alignment: only what its paper says.
    void a_file_is_checked_for_its_paper_alone()
    {
        Setup s{{K::PSP}, {}, {1, 5, 9}, PaperPolicy::Automatic, {}, State::Rejecting};
        PrinterCapabilities caps = printerFor(s);
        caps.isFile = true;
        const CoverPrintJob::Selection selection = selectionFor(s);
        const PrintCheck::Job job = PrintCheck::prepare(selection, caps, s.policy);
        QVERIFY(PrintCheck::check(selection, job, caps, {s.policy, {}, {}}).isEmpty());
    }
};

QTEST_MAIN(PrintCheckTest)
#include "PrintCheckTest.moc"
