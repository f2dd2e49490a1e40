// End to end on the printer's own paper: queues whose drivers offer only A4,
// only Letter, or Letter, Legal and A4; each Paper choice; and what the user
// is told before anything is sent. The PDFs CUPS writes are measured.
#include "TickCovers.h"
#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "CupsServer.h"
#include "ImageControl.h"
#include "MainWindowHooks.h"
#include "PdfProbe.h"
#include "SoftCovers.h"
#include "PrintingWindow.h"
#include "SheetMeasure.h"
#include "PictureLoader.h"
#include "PrintPreview.h"
#include "PrintSettings.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "App.h"
#include "SystemPrinter.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

using K = CoverKind;

struct Placed
{
    K kind;
    double x, y, width, height; // twips
};
using Layout = QList<QList<Placed>>;

using Area = ImageableArea;

constexpr double Tolerance = 0.01 / 25.4 * 1440; // 0.01 mm in twips

QSizeF sheetPoints(const QString &paper)
{
    if (paper == QLatin1String("A4"))
        return {595.28, 841.89};
    if (paper == QLatin1String("Legal"))
        return {612, 1008};
    return {612, 792};
}

const QString All = QStringLiteral("KovraAll");
const QString A4Only = QStringLiteral("KovraA4");
const QString LetterOnly = QStringLiteral("KovraLetter");
const QString A4Default = QStringLiteral("KovraTray");
const QString A4Uneven = QStringLiteral("KovraA4Uneven"); // A4 only, a border of its own on each side

const QString LegalText = QStringLiteral("Please make sure your printer is on and you are using LEGAL sized paper!");
const QString PaperText = QStringLiteral("Please make sure your printer is on and full of paper.");
const QString A4Text = QStringLiteral("Please make sure your printer is on and you are using A4 sized paper!");

struct Choice
{
    const char *name;
    QList<K> ticked;
    Layout layout;
};

QList<Choice> everyChoice()
{
    return {
        {"dvd", {K::DVD}, {{{K::DVD, 0, 0, 15390, 10260}}}},
        {"mini", {K::Mini}, {{{K::Mini, 0, 0, 4680, 4968}}}},
        {"psp", {K::PSP}, {{{K::PSP, 0, 0, 11880, 9540}}}},
        {"ds", {K::DS}, {{{K::DS, 0, 0, 15652.8, 6580.8}}}},
        {"slim", {K::SLIM}, {{{K::SLIM, 0, 0, 15030, 10260}}}},
        {"front", {K::Front}, {{{K::Front, 0, 0, 6840, 6840}}}},
        {"inside", {K::Inside}, {{{K::Inside, 0, 0, 6840, 6840}}}},
        {"back", {K::Back}, {{{K::Back, 0, 0, 8496, 6696}}}},
        {"front inside", {K::Front, K::Inside}, {{{K::Front, 0, 0, 6840, 6840}, {K::Inside, 0, 7563, 6840, 6840}}}},
        {"front back", {K::Front, K::Back}, {{{K::Front, 0, 0, 6840, 6840}, {K::Back, 0, 7563, 8496, 6696}}}},
        {"inside back", {K::Inside, K::Back}, {{{K::Inside, 0, 0, 6840, 6840}, {K::Back, 0, 7563, 8496, 6696}}}},
        {"all three", {K::Front, K::Inside, K::Back},
         {{{K::Front, 0, 0, 6840, 6840}, {K::Inside, 0, 7563, 6840, 6840}}, {{K::Back, 0, 0, 8496, 6696}}}},
    };
}

bool alone(const QList<K> &ticked)
{
    return !(ticked.first() == K::Front || ticked.first() == K::Inside || ticked.first() == K::Back);
}

bool legalKind(const QList<K> &ticked)
{
    return ticked.contains(K::DVD) || ticked.contains(K::DS) || ticked.contains(K::SLIM);
}

} // namespace

class PaperCupsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_pictures;
    QTemporaryDir m_appDir;
    QMap<K, QString> m_files;

    using Session = PrintingWindow;

    std::unique_ptr<Session> openMainWindow()
    {
        auto s = PrintingWindow::open();
        for (auto it = m_files.begin(); it != m_files.end(); ++it)
            s->form->coverSet().setPicture(it.key(), LoadPicture(it.value()));
        return s;
    }

    QString unevenPpd() const { return m_cups->dir() + QStringLiteral("/uneven-a4.ppd"); }

    QAction *paperChoice(frmcovercreator &form, const char *name)
    {
        return form.findChild<QAction *>(QString::fromLatin1(name));
    }

    void setDefault(const QString &queue)
    {
        QDir().mkpath(m_cups->home() + QStringLiteral("/.cups"));
        QFile f(m_cups->lpoptions());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Default " + queue.toUtf8() + "\n");
    }

    // The generic driver without the sheets named, its defaults set to `fallback`.
    void restrictDriver(const QString &queue, const QStringList &removed, const QString &fallback)
    {
        QFile in(m_cups->ppd(queue));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QStringList kept;
        const QRegularExpression sized(QStringLiteral("^\\*(PageSize|PageRegion|ImageableArea|PaperDimension) ([^/.:]+)"));
        const QRegularExpression def(QStringLiteral("^\\*Default(PageSize|PageRegion|ImageableArea|PaperDimension):"));
        for (const QString &line : QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'))) {
            const auto m = sized.match(line);
            if (m.hasMatch() && removed.contains(m.captured(2)))
                continue;
            if (def.match(line).hasMatch()) {
                kept.append(QStringLiteral("*Default%1: %2").arg(def.match(line).captured(1), fallback));
                continue;
            }
            kept.append(line);
        }
        QFile out(m_cups->dir() + QStringLiteral("/") + queue + QStringLiteral("-restricted.ppd"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kept.join(QLatin1Char('\n')).toLatin1());
        out.close();
        int exitCode = -1;
        CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-P"), out.fileName()}, &exitCode);
        QCOMPARE(exitCode, 0);
    }

    // Prints and measures: each picture's corners within 0.01 mm of its
    // rectangle from the queue's printable area, on the paper expected, unscaled.
    void printAndMeasure(const QString &queue, const QString &paper, const QList<K> &ticked, const Layout &layout,
                         const char *policy, const QString &confirmation)
    {
        m_cups->clearOutputs();
        setDefault(queue);
        auto s = openMainWindow();
        paperChoice(*s->form, policy)->trigger();
        tickCovers(*s->form, ticked);
        s->form->cmdPrint()->click();
        QVERIFY(!s->boxes.shown.isEmpty());
        // The test's pictures are small: the confirmation names those that will look soft.
        QCOMPARE(s->boxes.shown.last().text, confirmation + softLines(*s->form, ticked));
        QVERIFY(m_cups->waitForJobs());
        const QByteArray job = m_cups->lastJobAttributes();
        QVERIFY2(job.contains(QByteArray("print-scaling\x00\x04" "none", 19)), "the job asks for no scaling");

        const PdfProbe pdf = PdfProbe::read(m_cups->output(queue));
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), layout.size());
        const Area area = imageableArea(m_cups->ppd(queue), paper);
        const QSizeF sheet = sheetPoints(paper);
        const bool landscape = alone(ticked);
        for (int page = 0; page < layout.size(); ++page) {
            const PdfProbe::Page &p = pdf.pages[page];
            QVERIFY2(qAbs(p.mediaBox.width() - sheet.width()) < 0.5 && qAbs(p.mediaBox.height() - sheet.height()) < 0.5,
                     qPrintable(QStringLiteral("sheet %1 x %2").arg(p.mediaBox.width()).arg(p.mediaBox.height())));
            QCOMPARE(p.images.size(), layout[page].size());
            for (int i = 0; i < layout[page].size(); ++i) {
                const Placed &want = layout[page][i];
                const PdfProbe::Image &image = p.images[i];
                const bool runsUp = (image.topRight() - image.topLeft()).y() > 0;
                const QPointF tl = toJobTwips(image.topLeft(), area, landscape, runsUp);
                const QPointF tr = toJobTwips(image.topRight(), area, landscape, runsUp);
                const QPointF bl = toJobTwips(image.bottomLeft(), area, landscape, runsUp);
                const QString where = QStringLiteral("page %1 picture %2: (%3, %4) right %5 bottom %6")
                                          .arg(page + 1).arg(i + 1).arg(tl.x()).arg(tl.y()).arg(tr.x()).arg(bl.y());
                QVERIFY2(qAbs(tl.x() - want.x) < Tolerance && qAbs(tl.y() - want.y) < Tolerance, qPrintable(where));
                QVERIFY2(qAbs(tr.x() - (want.x + want.width)) < Tolerance && qAbs(tr.y() - want.y) < Tolerance, qPrintable(where));
                QVERIFY2(qAbs(bl.x() - want.x) < Tolerance && qAbs(bl.y() - (want.y + want.height)) < Tolerance, qPrintable(where));
            }
        }
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        App::setPath(m_appDir.path());
        m_cups = std::make_unique<CupsServer>(QStringList{All, A4Only, LetterOnly, A4Default});
        QVERIFY(m_cups->start());
        restrictDriver(A4Only, {QStringLiteral("Letter"), QStringLiteral("Legal")}, QStringLiteral("A4"));
        restrictDriver(LetterOnly, {QStringLiteral("Legal"), QStringLiteral("A4")}, QStringLiteral("Letter"));
        {
            // The A4-only driver with 10 pt left, 50 bottom, 20 right and 20 top,
            // for a queue the rows that use it add and take away again.
            QFile in(m_cups->dir() + QStringLiteral("/") + A4Only + QStringLiteral("-restricted.ppd"));
            QVERIFY(in.open(QIODevice::ReadOnly));
            const QString ppd = QString::fromLatin1(in.readAll());
            const QRegularExpression area(QStringLiteral("\\*ImageableArea A4/A4: \"[^\"]*\""));
            const QString uneven = QString(ppd).replace(area, QStringLiteral("*ImageableArea A4/A4: \"10 50 575 822\""));
            QVERIFY(uneven != ppd);
            QFile out(unevenPpd());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(uneven.toLatin1());
        }
        int exitCode = -1;
        CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), A4Default, QStringLiteral("-o"),
                                                    QStringLiteral("media-default=iso_a4_210x297mm"), QStringLiteral("-o"),
                                                    QStringLiteral("PageSize-default=A4")}, &exitCode);
        QCOMPARE(exitCode, 0);

        const struct { K kind; QSize size; const char *format; } pictures[] = {
            {K::Front, {900, 900}, "jpg"}, {K::Inside, {800, 820}, "jpg"}, {K::Back, {700, 560}, "bmp"},
            {K::DVD, {1200, 800}, "jpg"}, {K::Mini, {400, 300}, "jpg"}, {K::PSP, {640, 512}, "bmp"},
            {K::DS, {1087, 457}, "jpg"}, {K::SLIM, {1000, 700}, "jpg"},
        };
        for (const auto &p : pictures) {
            QImage image(p.size, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient g(0, 0, p.size.width(), p.size.height());
            g.setColorAt(0, Qt::red);
            g.setColorAt(1, QColor(20, 200, 60));
            painter.fillRect(image.rect(), g);
            painter.fillRect(QRect(0, 0, p.size.width() / 4, p.size.height() / 4), Qt::blue);
            painter.end();
            const QString path = m_pictures.filePath(QStringLiteral("%1.%2").arg(int(p.kind)).arg(QLatin1String(p.format)));
            image.save(path, p.format, 90);
            m_files[p.kind] = path;
        }
    }

    void cleanupTestCase() { m_cups.reset(); }

    void covers_keep_their_size_on_the_printers_paper_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QList<K>>("ticked");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("confirmation");
        for (const Choice &c : everyChoice()) {
            const bool legal = legalKind(c.ticked);
            const QString classic = legal ? QStringLiteral("Legal") : QStringLiteral("Letter");
            const QString classicText = legal ? LegalText : PaperText;
            const QByteArray n(c.name);
            QTest::newRow("all, automatic: " + n) << All << "PaperAutomatic" << c.ticked << classic << c.layout << classicText;
            // DS is wider than A4 prints: one box, the confirmation with what is cut off.
            const auto onA4 = [&](const QString &queue) {
                return c.ticked == QList<K>{K::DS}
                           ? A4Text + QStringLiteral("\nThe DS cover is larger than what %1 can print on A4 paper: "
                                                     "4.5 mm (0.18 in) at its right edge will not print.").arg(queue)
                           : A4Text;
            };
            QTest::newRow("all, a4: " + n) << All << "PaperA4" << c.ticked << "A4" << c.layout << onA4(All);
            QTest::newRow("a4 only, automatic: " + n) << A4Only << "PaperAutomatic" << c.ticked << "A4" << c.layout << onA4(A4Only);
            QTest::newRow("a4 only, a4: " + n) << A4Only << "PaperA4" << c.ticked << "A4" << c.layout << onA4(A4Only);
            if (!legal) {
                QTest::newRow("letter only, automatic: " + n) << LetterOnly << "PaperAutomatic" << c.ticked << "Letter" << c.layout << PaperText;
                QTest::newRow("letter only, letter and legal: " + n) << LetterOnly << "PaperLetterLegal" << c.ticked << "Letter" << c.layout << PaperText;
            }
        }
        for (const char *n : {"dvd", "slim", "front back"})
            for (const Choice &c : everyChoice())
                if (QByteArray(c.name) == n)
                    QTest::newRow(QByteArray("all, letter and legal: ") + n)
                        << All << "PaperLetterLegal" << c.ticked << (legalKind(c.ticked) ? "Legal" : "Letter") << c.layout
                        << (legalKind(c.ticked) ? LegalText : PaperText);
        // The paper in the tray (the queue's job default) decides over the driver's first choice.
        QTest::newRow("a4 job default: front back") << A4Default << "PaperAutomatic" << QList<K>{K::Front, K::Back} << "A4"
            << Layout{{{K::Front, 0, 0, 6840, 6840}, {K::Back, 0, 7563, 8496, 6696}}} << A4Text;
        // A fixed choice names its paper in the job, whatever the queue's default.
        QTest::newRow("a4 job default, letter and legal: front") << A4Default << "PaperLetterLegal" << QList<K>{K::Front}
            << "Letter" << Layout{{{K::Front, 0, 0, 6840, 6840}}} << PaperText;
        // Landscape and upright on A4 with a different border on every side.
        for (const char *n : {"dvd", "psp", "mini", "front back"})
            for (const Choice &c : everyChoice())
                if (QByteArray(c.name) == n)
                    QTest::newRow(QByteArray("a4 uneven border: ") + n)
                        << A4Uneven << "PaperAutomatic" << c.ticked << "A4" << c.layout << A4Text;
        QTest::newRow("a4 job default: slim") << A4Default << "PaperAutomatic" << QList<K>{K::SLIM} << "A4"
            << Layout{{{K::SLIM, 0, 0, 15030, 10260}}} << A4Text;
    }

    void covers_keep_their_size_on_the_printers_paper()
    {
        QFETCH(QString, queue);
        QFETCH(QString, policy);
        QFETCH(QList<K>, ticked);
        QFETCH(QString, paper);
        QFETCH(Layout, layout);
        QFETCH(QString, confirmation);
        const bool uneven = queue == A4Uneven;
        if (uneven) {
            QFile::remove(m_cups->output(queue));
            int code = -1;
            CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                                        QStringLiteral("file://") + m_cups->output(queue), QStringLiteral("-P"),
                                                        unevenPpd()}, &code);
            QCOMPARE(code, 0);
            CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                        QStringLiteral("print-color-mode-default=color")});
        }
        printAndMeasure(queue, paper, ticked, layout, policy.toLatin1().constData(), confirmation);
        if (uneven) {
            QCOMPARE(imageableArea(m_cups->ppd(queue), QStringLiteral("A4")).lly, 50.0);
            CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
        }
    }

    void the_user_is_told_before_anything_is_sent_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QList<K>>("ticked");
        QTest::addColumn<QList<K>>("empty");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("pages");
        QTest::newRow("nothing the dvd fits") << LetterOnly << "PaperAutomatic" << QList<K>{K::DVD} << QList<K>{}
            << "The DVD cover (10.69 x 7.13 in) is not printed: no paper KovraLetter offers holds it at its true size."
            << int(MsgBox::OK) << 0;
        // A warning is asked once, in the confirmation: "Print anyway" or "Cancel".
        const QString lacksLegal = LegalText + "\nKovraA4 does not offer Legal paper, so the covers may not print at their true size.";
        const QString dsCut = A4Text + "\nThe DS cover is larger than what KovraA4 can print on A4 paper: 4.5 mm (0.18 in) at its right edge will not print.";
        QTest::newRow("a fixed paper the printer lacks") << A4Only << "PaperLetterLegal" << QList<K>{K::SLIM} << QList<K>{}
            << lacksLegal << int(MsgBox::Cancel) << 0;
        QTest::newRow("a fixed paper the printer lacks, printed anyway") << A4Only << "PaperLetterLegal" << QList<K>{K::SLIM} << QList<K>{}
            << lacksLegal << int(MsgBox::OK) << 1;
        QTest::newRow("ds past the printable area, cancelled") << A4Only << "PaperAutomatic" << QList<K>{K::DS} << QList<K>{}
            << dsCut << int(MsgBox::Cancel) << 0;
        QTest::newRow("ds past the printable area, printed anyway") << A4Only << "PaperAutomatic" << QList<K>{K::DS} << QList<K>{}
            << dsCut << int(MsgBox::OK) << 1;
        QTest::newRow("no picture at all") << All << "PaperAutomatic" << QList<K>{K::Front, K::Back} << QList<K>{K::Front, K::Back}
            << "The Front and Back covers have no picture. Choose a picture for each cover you want to print."
            << int(MsgBox::OK) << 0;
        const QString withoutFront = PaperText + "\nThe Front cover has no picture. Print the Back cover without it?";
        QTest::newRow("one without a picture, the other printed") << All << "PaperAutomatic" << QList<K>{K::Front, K::Back}
            << QList<K>{K::Front} << withoutFront << int(MsgBox::OK) << 1;
        QTest::newRow("one without a picture, cancelled") << All << "PaperAutomatic" << QList<K>{K::Front, K::Back}
            << QList<K>{K::Front} << withoutFront << int(MsgBox::Cancel) << 0;
    }

    void the_user_is_told_before_anything_is_sent()
    {
        QFETCH(QString, queue);
        QFETCH(QString, policy);
        QFETCH(QList<K>, ticked);
        QFETCH(QList<K>, empty);
        QFETCH(QString, message);
        QFETCH(int, answer);
        QFETCH(int, pages);
        m_cups->clearOutputs();
        setDefault(queue);
        auto s = openMainWindow();
        paperChoice(*s->form, policy.toLatin1().constData())->trigger();
        for (K kind : empty)
            s->form->coverSet().setPicture(kind, Picture());
        tickCovers(*s->form, ticked);
        s->boxes.answers = {answer, MsgBox::OK};
        s->form->cmdPrint()->click();
        QVERIFY(!s->boxes.shown.isEmpty());
        // The test's pictures are small: the confirmation names those that will look soft.
        if (message.startsWith(QLatin1String("Please make sure")))
            message += softLines(*s->form, ticked);
        QCOMPARE(s->boxes.shown.last().text, message);
        QCOMPARE(s->boxes.shown.last().title, QStringLiteral("Printing Covers"));
        QVERIFY(m_cups->waitForJobs());
        if (pages == 0) {
            QVERIFY(!QFile::exists(m_cups->output(queue)));
            return;
        }
        const PdfProbe pdf = PdfProbe::read(m_cups->output(queue));
        QCOMPARE(pdf.pages.size(), pages);
        if (!empty.isEmpty()) {
            // The one left prints where it would alone: the top of the sheet.
            QCOMPARE(pdf.pages[0].images.size(), 1);
            const Area area = imageableArea(m_cups->ppd(queue), QStringLiteral("Letter"));
            const QPointF tl = toJobTwips(pdf.pages[0].images[0].topLeft(), area, false, false);
            QVERIFY(qAbs(tl.x()) < Tolerance && qAbs(tl.y()) < Tolerance);
        }
    }

    void a_stopped_printer_is_named_with_its_reason()
    {
        m_cups->clearOutputs();
        setDefault(All);
        CupsServer::run(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), QStringLiteral("Out of paper"), All});
        auto s = openMainWindow();
        tickCovers(*s->form, {K::PSP});
        s->boxes.answers = {MsgBox::Cancel};
        s->form->cmdPrint()->click();
        CupsServer::run(QStringLiteral("cupsenable"), {All});
        QCOMPARE(s->boxes.shown.size(), 1);
        QCOMPARE(s->boxes.shown[0].text, PaperText + QStringLiteral("\nKovraAll is stopped: Out of paper.") + softLines(*s->form, {K::PSP}));
        QCOMPARE(s->boxes.shown[0].flags, MsgBox::PrintAnywayCancel | MsgBox::Exclamation);
        QVERIFY(m_cups->waitForJobs());
        QVERIFY(!QFile::exists(m_cups->output(All)));

        // A queue that refuses jobs is said so, and nothing is sent.
        CupsServer::run(QStringLiteral("cupsreject"), {All});
        s->boxes.shown.clear();
        s->form->cmdPrint()->click();
        CupsServer::run(QStringLiteral("cupsaccept"), {All});
        QCOMPARE(s->boxes.shown.size(), 1);
        QVERIFY2(s->boxes.shown[0].text.startsWith(QStringLiteral("KovraAll is not accepting jobs")),
                 qPrintable(s->boxes.shown[0].text));
    }

    void the_paper_choice_is_kept_in_its_own_section()
    {
        const QString ini = m_appDir.filePath(QStringLiteral("kovra2.ini"));
        QFile::remove(ini);
        {
            auto s = openMainWindow();
            QVERIFY(paperChoice(*s->form, "PaperAutomatic")->isChecked());
            paperChoice(*s->form, "PaperA4")->trigger();
            QVERIFY(paperChoice(*s->form, "PaperA4")->isChecked());
            QVERIFY(!paperChoice(*s->form, "PaperAutomatic")->isChecked());
        }
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[PRINT]\nPaper=A4\n"));
        f.close();
        QCOMPARE(PrintSettings().paper(), PaperPolicy::A4);
        {
            auto s = openMainWindow();
            QVERIFY(paperChoice(*s->form, "PaperA4")->isChecked());
        }

        // Edited by hand to something it does not know: Automatic.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[MAIN]\nTab=2\n[PRINT]\nPaper=Tabloid\n");
        f.close();
        QCOMPARE(PrintSettings().paper(), PaperPolicy::Automatic);
        auto s = openMainWindow();
        QVERIFY(paperChoice(*s->form, "PaperAutomatic")->isChecked());
        QFile::remove(ini);
    }

    void the_chooser_shows_each_printers_state_and_the_default()
    {
        setDefault(A4Only);
        CupsServer::run(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), QStringLiteral("Paper jam"), LetterOnly});
        auto s = openMainWindow();
        s->form->A_Click();
        auto *chooser = s->form->findChild<QDialog *>(QStringLiteral("Form1"));
        QVERIFY(chooser);
        auto *list = chooser->findChild<QListWidget *>(QStringLiteral("List1"));
        QStringList names, tips, bold;
        for (int i = 0; i < list->count(); ++i) {
            names.append(list->item(i)->text());
            tips.append(list->item(i)->toolTip());
            if (list->item(i)->font().bold())
                bold.append(list->item(i)->text());
        }
        CupsServer::run(QStringLiteral("cupsenable"), {LetterOnly});
        QCOMPARE(names, (QStringList{A4Only, All, LetterOnly, A4Default}));
        QCOMPARE(tips, (QStringList{"The current default printer. Ready", "Ready", "Stopped: Paper jam", "Ready"}));
        QCOMPARE(bold, QStringList{A4Only}); // the default stands out without a tooltip
        chooser->close();
    }

    void preview_with_nothing_ticked_says_so_as_print_does()
    {
        setDefault(All);
        auto s = openMainWindow();
        paperChoice(*s->form, "PrintPreview")->trigger();
        QCOMPARE(s->boxes.shown.size(), 1);
        QCOMPARE(s->boxes.shown[0].text, QStringLiteral("Please select a cover option to print!"));
        QCOMPARE(s->boxes.shown[0].title, QStringLiteral("No Cover Option Selected!"));
        QCOMPARE(s->boxes.shown[0].flags, MsgBox::OKOnly | MsgBox::Critical);
    }

    void the_file_menu_offers_preview_and_paper_in_place()
    {
        auto s = openMainWindow();
        auto *file = s->form->findChild<QMenu *>(QStringLiteral("FileMenu"));
        QVERIFY(file);
        QStringList names;
        for (QAction *a : file->actions())
            names.append(a->objectName());
        QCOMPARE(names, (QStringList{"Print", "PrintPreview", "ExportPdf", "lineage", "A", "PrintSetup", "Paper", "PrinterAlignment", "CutMarks", "Bleed", "lineage2", "exit"}));
        QCOMPARE(paperChoice(*s->form, "PrintPreview")->text().remove(QLatin1Char('&')), QStringLiteral("Print Preview"));
        QStringList captions;
        for (QAction *a : paperChoice(*s->form, "Paper")->menu()->actions())
            captions.append(a->text().remove(QLatin1Char('&')));
        // The three paper choices, then the pre-cut stock below a line.
        QCOMPARE(captions, (QStringList{"Automatic", "Letter and Legal", "A4", "", "Label Stock"}));
    }

    void the_preview_shows_the_sheets_the_printer_gets_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QList<K>>("ticked");
        QTest::newRow("front and back on letter") << All << QList<K>{K::Front, K::Back};
        QTest::newRow("the three inserts on a4") << A4Only << QList<K>{K::Front, K::Inside, K::Back};
        QTest::newRow("psp, landscape on a4") << A4Only << QList<K>{K::PSP};
    }

    void the_preview_shows_the_sheets_the_printer_gets()
    {
        QFETCH(QString, queue);
        QFETCH(QList<K>, ticked);
        m_cups->clearOutputs();
        setDefault(queue);
        auto s = openMainWindow();
        tickCovers(*s->form, ticked);

        PrintPreview *preview = nullptr;
        QImage shown;
        int pageCount = 0;
        QList<QImage> sheets;
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 200 && !preview; ++tries) {
                preview = s->form->findChild<PrintPreview *>(QStringLiteral("PrintPreview"));
                if (!preview)
                    QTest::qWait(20);
            }
            if (!preview)
                return;
            preview->view()->updatePreview();
            pageCount = preview->view()->pageCount();
            for (int i = 0; i < preview->plan().sheets.size(); ++i)
                sheets.append(preview->sheetImage(i, 50));
            preview->findChild<QPushButton *>(QStringLiteral("PreviewPrint"))->click();
        });
        paperChoice(*s->form, "PrintPreview")->trigger();
        QVERIFY(!sheets.isEmpty());
        QCOMPARE(pageCount, sheets.size());
        // Print in the preview ran the real job, with its confirmation.
        QVERIFY(m_cups->waitForJobs());
        const QString pdf = m_cups->output(queue);
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(PdfProbe::read(pdf).pages.size(), sheets.size());

        // Rendered at the same resolution, the printed pages are the preview's,
        // but for the shaded border and a few pixels of smoothing.
        QTemporaryDir out;
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf,
                                                  out.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000));
        const QStringList pages = QDir(out.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(pages.size(), sheets.size());
        for (int i = 0; i < sheets.size(); ++i) {
            QImage printed = QImage(out.filePath(pages[i])).convertToFormat(QImage::Format_RGB32);
            QImage previewed = sheets[i];
            if (previewed.width() > previewed.height()) // a landscape page lies across the printed sheet
                previewed = previewed.transformed(QTransform().rotate(-90));
            QVERIFY2(qAbs(printed.width() - previewed.width()) <= 1 && qAbs(printed.height() - previewed.height()) <= 1,
                     qPrintable(QStringLiteral("%1x%2 against %3x%4").arg(printed.width()).arg(printed.height())
                                    .arg(previewed.width()).arg(previewed.height())));
            const int w = std::min(printed.width(), previewed.width()), h = std::min(printed.height(), previewed.height());
            int differing = 0, inside = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const QColor a = printed.pixelColor(x, y), b = previewed.pixelColor(x, y);
                    // The shaded border is the preview's own: compare what prints.
                    if (b.red() == b.green() && b.green() == b.blue() && b.red() < 250 && b.red() > 120)
                        continue;
                    ++inside;
                    if (qAbs(a.red() - b.red()) > 40 || qAbs(a.green() - b.green()) > 40 || qAbs(a.blue() - b.blue()) > 40)
                        ++differing;
                }
            }
            QVERIFY(inside > w * h / 2);
            QVERIFY2(differing <= (w + h) * 2, qPrintable(QStringLiteral("page %1: %2 pixels differ").arg(i + 1).arg(differing)));
        }
    }
};

QTEST_MAIN(PaperCupsTest)
#include "PaperCupsTest.moc"
