// kovra2 --print: the command line's own arguments and exit statuses, run in
// the test's process and through the program as a script runs it, against a
// private CUPS server with file-backed PDF queues; what comes out is measured.
#include "CommandLine.h"
#include "CommandLinePrint.h"
#include "CoverPrintJob.h"
#include "CoverSetFile.h"
#include "CupsServer.h"
#include "PictureLoader.h"
#include "SystemPrinter.h"
#include "App.h"
#include "AsOrdinaryUser.h"
#include "PdfProbe.h"
#include "ProcessRun.h"
#include "SheetMeasure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr double Tolerance = 0.01 / 25.4 * 1440; // 0.01 mm in twips

struct Placed
{
    double x, y, width, height; // twips from the top-left of the printable area
    QSize pixels;               // as embedded
};
using Layout = QList<QList<Placed>>; // per page

using Area = ImageableArea;

// Every picture of every page where the layout says, to 0.01 mm.
void verifyLayout(const PdfProbe &pdf, const Layout &layout, QSizeF sheet, const Area &area, bool turned)
{
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    QCOMPARE(pdf.pages.size(), layout.size());
    for (int page = 0; page < layout.size(); ++page) {
        const PdfProbe::Page &p = pdf.pages[page];
        QCOMPARE(p.rotate % 360, 0);
        // Qt keeps a metric sheet in whole points: within half a point.
        QVERIFY2(qAbs(p.mediaBox.width() - sheet.width()) < 0.5 && qAbs(p.mediaBox.height() - sheet.height()) < 0.5,
                 qPrintable(QStringLiteral("page %1 is %2 x %3 pt").arg(page + 1).arg(p.mediaBox.width()).arg(p.mediaBox.height())));
        QCOMPARE(p.images.size(), layout[page].size());
        for (int i = 0; i < layout[page].size(); ++i) {
            const Placed &want = layout[page][i];
            const PdfProbe::Image &image = p.images[i];
            const bool runsUp = (image.topRight() - image.topLeft()).y() > 0;
            const QPointF tl = toJobTwips(image.topLeft(), area, turned, runsUp);
            const QPointF tr = toJobTwips(image.topRight(), area, turned, runsUp);
            const QPointF bl = toJobTwips(image.bottomLeft(), area, turned, runsUp);
            const QString where = QStringLiteral("page %1 picture %2: top-left (%3, %4), right %5, bottom %6 twips")
                                      .arg(page + 1).arg(i + 1).arg(tl.x()).arg(tl.y()).arg(tr.x()).arg(bl.y());
            QVERIFY2(qAbs(tl.x() - want.x) < Tolerance && qAbs(tl.y() - want.y) < Tolerance, qPrintable(where));
            QVERIFY2(qAbs(tr.x() - (want.x + want.width)) < Tolerance && qAbs(tr.y() - want.y) < Tolerance,
                     qPrintable(where));
            QVERIFY2(qAbs(bl.x() - want.x) < Tolerance && qAbs(bl.y() - (want.y + want.height)) < Tolerance,
                     qPrintable(where));
            QCOMPARE(QSize(image.width, image.height), want.pixels);
            QCOMPARE(image.colorSpace, QStringLiteral("/DeviceRGB"));
        }
    }
}

struct Result
{
    int status = -1;
    QString out; // stdout, or the in-process outcome's message when it succeeded
    QString err; // stderr, or the in-process error
};

// As a script runs it: no display, no platform chosen, settings looked for
// in a home and a config folder of the test's own.
QProcessEnvironment console(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return env;
}

} // namespace

class CommandLinePrintTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/kovra-cli-XXXXXX")};
    QMap<QString, QString> m_files; // placeholder -> path
    QByteArray m_lpoptions;         // the user's default as the server started; null: no file

    QString picture(const QString &name, QSize size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 200));
        QPainter p(&image);
        p.fillRect(QRect(0, 0, size.width() / 4, size.height() / 4), Qt::red); // marks the top-left
        p.end();
        const QString path = m_dir.filePath(name);
        image.save(path, format, 90);
        return path;
    }

    // "{front}" and the like become the test's files, "{dir}" its folder.
    QStringList expand(QStringList arguments) const
    {
        for (QString &a : arguments) {
            for (auto it = m_files.begin(); it != m_files.end(); ++it)
                a.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
            a.replace(QStringLiteral("{dir}"), m_dir.path());
        }
        return arguments;
    }

    static Result inProcess(const QStringList &arguments)
    {
        CommandLine commandLine;
        const CommandLine::Parsed parsed = commandLine.parse(QStringList{QStringLiteral("kovra2")} + arguments);
        if (parsed.command == CommandLine::Command::Error)
            return {2, {}, parsed.error};
        if (parsed.command != CommandLine::Command::Print)
            return {-1, {}, QStringLiteral("not a print command")};
        const CommandLinePrint::Outcome o = CommandLinePrint::run(parsed.print);
        return o.status == CommandLinePrint::Done ? Result{o.status, o.message, o.warning}
                                                  : Result{o.status, {}, o.message};
    }

    static Result throughProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
    {
        const ProcessRun run = ProcessRun::of(program, arguments, env);
        return Result{run.status, run.out, run.err};
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // Print filters run as user lp and must reach the files.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        m_cups = std::make_unique<CupsServer>();
        QVERIFY(m_cups->start());
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));
        if (QFile f(m_cups->lpoptions()); f.open(QIODevice::ReadOnly))
            m_lpoptions = f.readAll();

        m_files[QStringLiteral("front")] = picture(QStringLiteral("front.jpg"), {900, 900}, "jpg");
        m_files[QStringLiteral("inside")] = picture(QStringLiteral("inside.bmp"), {500, 520}, "bmp");
        m_files[QStringLiteral("back")] = picture(QStringLiteral("back cover.jpg"), {700, 560}, "jpg");
        m_files[QStringLiteral("dvd")] = picture(QStringLiteral("dvd.jpg"), {1200, 800}, "jpg");
        m_files[QStringLiteral("mini")] = picture(QStringLiteral("mini.bmp"), {300, 320}, "bmp");
        m_files[QStringLiteral("ds")] = picture(QStringLiteral("ds.jpg"), {1087, 457}, "jpg");
        m_files[QStringLiteral("png")] = picture(QStringLiteral("scan.png"), {100, 100}, "png");
        // Narrower than its place at the file's resolution, more than twice as tall.
        m_files[QStringLiteral("tall")] = picture(QStringLiteral("tall.jpg"), {1000, 3000}, "jpg");
        QFile text(m_dir.filePath(QStringLiteral("notes.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
        text.close();
        m_files[QStringLiteral("text")] = text.fileName();
        // A JPEG cut off half-way, as an interrupted copy leaves it.
        QFile whole(m_files[QStringLiteral("dvd")]);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(m_dir.filePath(QStringLiteral("cut.jpg")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(whole.size() / 2));
        cut.close();
        m_files[QStringLiteral("cut")] = cut.fileName();

        // Cover sets: Front and Back ticked; the same with nothing ticked;
        // one whose ticked Back has no picture.
        const auto entry = [this](const QString &file) {
            CoverSetEntry e;
            QFile f(m_files.value(file));
            f.open(QIODevice::ReadOnly);
            e.picture.bytes = f.readAll();
            e.picture.format = "jpeg";
            e.picture.originalName = QFileInfo(f.fileName()).fileName();
            return e;
        };
        CoverSetContents set;
        set.covers.insert(QStringLiteral("Front"), entry(QStringLiteral("front")));
        set.covers.insert(QStringLiteral("Back"), entry(QStringLiteral("back")));
        set.ticked = {QStringLiteral("Front"), QStringLiteral("Back")};
        m_files[QStringLiteral("set")] = m_dir.filePath(QStringLiteral("covers.kovra"));
        QVERIFY(CoverSetFile::write(m_files[QStringLiteral("set")], set).ok());
        set.ticked.clear();
        m_files[QStringLiteral("unticked")] = m_dir.filePath(QStringLiteral("unticked.kovra"));
        QVERIFY(CoverSetFile::write(m_files[QStringLiteral("unticked")], set).ok());
        set.covers.remove(QStringLiteral("Back"));
        set.ticked = {QStringLiteral("Front"), QStringLiteral("Back")};
        m_files[QStringLiteral("noback")] = m_dir.filePath(QStringLiteral("no back.kovra"));
        QVERIFY(CoverSetFile::write(m_files[QStringLiteral("noback")], set).ok());
    }

    void cleanupTestCase() { m_cups.reset(); }

    // A row that moved the user's default printer fails itself, not the rows after it.
    void cleanup()
    {
        QFile f(m_cups->lpoptions());
        if (m_lpoptions.isNull()) {
            f.remove();
        } else if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(m_lpoptions);
        }
    }

    void arguments_and_exit_statuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // the outcome's one line; a trailing "*" matches any end
        QTest::addColumn<QString>("queue");   // the queue that must have printed, or empty: none

        const QString sent = QStringLiteral("1 sheet of Letter paper sent to %1.");
        QTest::newRow("the default printer") << QStringList{"--print", "--front", "{front}"} << 0 << sent.arg("KovraA")
                                             << "KovraA";
        QTest::newRow("a named printer, a file name with a blank")
            << QStringList{"--print", "--printer", "KovraB", "--back", "{back}", "--front", "{front}"} << 0
            << sent.arg("KovraB") << "KovraB";
        QTest::newRow("a legal cover") << QStringList{"--print", "--dvd", "{dvd}"} << 0
                                       << "1 sheet of Legal paper sent to KovraA." << "KovraA";
        QTest::newRow("a4 asked for") << QStringList{"--print", "--paper", "A4", "--mini", "{mini}"} << 0
                                      << "1 sheet of A4 paper sent to KovraA." << "KovraA";

        const QString usage = QStringLiteral("cannot be printed together: --dvd, --mini, --psp, --ds and --slim each print alone.");
        QTest::newRow("an insert with a cover that prints alone")
            << QStringList{"--print", "--dvd", "{dvd}", "--front", "{front}"} << 2 << "--front and --dvd " + usage << "";
        QTest::newRow("two covers that print alone")
            << QStringList{"--print", "--ds", "{ds}", "--mini", "{mini}", "--back", "{back}"} << 2
            << "--back, --mini and --ds " + usage << "";
        QTest::newRow("no cover") << QStringList{"--print", "--printer", "KovraB"} << 2
                                  << "--print needs a cover: --front, --inside, --back, --dvd, --mini, --psp, --ds or --slim."
                                  << "";
        QTest::newRow("a cover without --print") << QStringList{"--front", "{front}"} << 2
                                                 << "'--front' is used with --print." << "";
        QTest::newRow("a cover twice") << QStringList{"--print", "--front", "{front}", "--front", "{back}"} << 2
                                       << "'--front' is given more than once." << "";
        QTest::newRow("an unknown paper") << QStringList{"--print", "--paper", "legal", "--dvd", "{dvd}"} << 2
                                          << "'--paper' takes auto, letter or a4, not 'legal'." << "";
        QTest::newRow("a printer and a file") << QStringList{"--print", "--printer", "KovraB", "--pdf", "{dir}/x.pdf",
                                                             "--front", "{front}"}
                                              << 2 << "--printer and --pdf cannot be used together." << "";
        QTest::newRow("an empty file name") << QStringList{"--print", "--pdf", "", "--front", "{front}"} << 2
                                            << "'--pdf' needs a file name." << "";
        QTest::newRow("an empty printer name") << QStringList{"--print", "--printer=", "--front", "{front}"} << 2
                                               << "'--printer' needs a printer name." << "";
        QTest::newRow("a cover without its file") << QStringList{"--print", "--slim="} << 2
                                                  << "--slim needs a picture file." << "";

        QTest::newRow("words on the covers") << QStringList{"--print", "--back", "{back}", "--front", "{front}", "--title",
                                                            "Album", "--artist", "Band", "--spine", "Band: Album",
                                                            "--font", "DejaVu Sans"}
                                             << 0 << sent.arg("KovraA") << "KovraA";
        QTest::newRow("words without --print") << QStringList{"--artist", "Band", "--front", "{front}"} << 2
                                               << "'--artist' is used with --print." << "";
        QTest::newRow("an empty font name") << QStringList{"--print", "--font=", "--front", "{front}"} << 2
                                            << "'--font' needs a font family." << "";
        QTest::newRow("a title twice") << QStringList{"--print", "--title", "A", "--title", "B", "--front", "{front}"}
                                       << 2 << "'--title' is given more than once." << "";
        QTest::newRow("a font that is not there")
            << QStringList{"--print", "--front", "{front}", "--title", "Album", "--font", "No Such Face"} << 1
            << "there is no font family named No Such Face ('fc-list : family' lists them)." << "";
        QTest::newRow("a track list that is not there")
            << QStringList{"--print", "--back", "{back}", "--tracks", "{dir}/gone.txt"} << 1
            << "the track list {dir}/gone.txt cannot be read: *" << "";

        QTest::newRow("a missing file") << QStringList{"--print", "--front", "{front}", "--inside", "{dir}/gone.jpg"}
                                        << 1 << "the Inside picture {dir}/gone.jpg does not exist." << "";
        QTest::newRow("a PNG picture prints as the window prints it")
            << QStringList{"--print", "--back", "{png}"} << 0
            << "1 sheet of Letter paper sent to KovraA." << "KovraA";
        QTest::newRow("not a picture") << QStringList{"--print", "--psp", "{text}"} << 1
                                       << "the PSP picture {text} is refused: not a picture." << "";
        QTest::newRow("a cut-off picture") << QStringList{"--print", "--dvd", "{cut}"} << 1
                                           << "the DVD picture {cut} is refused: *" << "";
        QTest::newRow("an unknown printer") << QStringList{"--print", "--printer", "Nowhere", "--front", "{front}"} << 1
                                            << "there is no printer named Nowhere ('lpstat -e' lists them)." << "";
        QTest::newRow("a cover set prints its ticked covers") << QStringList{"--print", "{set}"} << 0
                                                             << sent.arg("KovraA") << "KovraA";
        QTest::newRow("a cover set on a named printer") << QStringList{"--print", "--printer", "KovraB", "{set}"} << 0
                                                        << sent.arg("KovraB") << "KovraB";
        QTest::newRow("a cover set with nothing ticked") << QStringList{"--print", "{unticked}"} << 1
                                                         << "the cover set {unticked} has no cover ticked for printing."
                                                         << "";
        QTest::newRow("a cover set ticking a cover without its picture")
            << QStringList{"--print", "{noback}"} << 1
            << "the Back cover is ticked in the cover set {noback} but has no picture." << "";
        QTest::newRow("a picture given as a cover set") << QStringList{"--print", "{front}"} << 1
                                                        << "the cover set {front} could not be opened: it is not a "
                                                           "Kovra 2 cover set."
                                                        << "";
        QTest::newRow("a cover set that is not there") << QStringList{"--print", "{dir}/gone.kovra"} << 1
                                                       << "the cover set {dir}/gone.kovra does not exist." << "";
        QTest::newRow("a cover set and a cover") << QStringList{"--print", "{set}", "--front", "{front}"} << 2
                                                 << "'--front' and a cover set cannot be used together: the set names "
                                                    "its covers."
                                                 << "";
        QTest::newRow("two cover sets") << QStringList{"--print", "{set}", "{unticked}"} << 2
                                        << "--print takes one cover set, not 2 files ('{set}', '{unticked}')." << "";
        QTest::newRow("a file in a folder that is not there")
            << QStringList{"--print", "--pdf", "{dir}/no such folder/covers.pdf", "--front", "{front}"} << 1
            << "the covers could not be written to {dir}/no such folder/covers.pdf." << "";
    }

    // In the test's own process, as the parser and the job meet in the program.
    void arguments_and_exit_statuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, queue);

        m_cups->clearOutputs();
        const Result r = inProcess(expand(arguments));
        const QString line = r.status == 0 ? r.out : r.err;
        const QString want = expand({message}).constFirst();
        if (want.endsWith(QLatin1Char('*')))
            QVERIFY2(line.startsWith(want.chopped(1)) && !line.contains(QLatin1Char('\n')), qPrintable(line));
        else
            QCOMPARE(line, want);
        QCOMPARE(r.status, status);
        QVERIFY(m_cups->waitForJobs());
        for (const QString &q : {QStringLiteral("KovraA"), QStringLiteral("KovraB")})
            QCOMPARE(QFileInfo::exists(m_cups->output(q)), q == queue);
        if (!queue.isEmpty())
            QCOMPARE(PdfProbe::read(m_cups->output(queue)).pages.size(), 1);
        // Printing on another printer never makes it the default.
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no such folder"))));
    }

    // The set's covers land where the same pictures named one by one do,
    // through the program as a script runs it.
    void a_cover_set_prints_as_its_covers_named_one_by_one()
    {
        const QString byName = m_dir.filePath(QStringLiteral("by name.pdf"));
        const QString bySet = m_dir.filePath(QStringLiteral("by set.pdf"));
        const QString program = qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/kovra2");
        QProcessEnvironment env = console(m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("CUPS_SERVER"));
        const Result a = throughProgram(program, expand({"--print", "--pdf", byName, "--front", "{front}", "--back", "{back}"}), env);
        const Result b = throughProgram(program, expand({"--print", "--pdf", bySet, "{set}"}), env);
        QCOMPARE(a.status, 0);
        QCOMPARE(b.status, 0);
        QCOMPARE(b.out, QStringLiteral("1 sheet of Letter paper written to %1.\n").arg(bySet));
        const PdfProbe one = PdfProbe::read(byName), other = PdfProbe::read(bySet);
        QCOMPARE(other.pages.size(), one.pages.size());
        for (int page = 0; page < one.pages.size(); ++page) {
            QCOMPARE(other.pages[page].mediaBox, one.pages[page].mediaBox);
            QCOMPARE(other.pages[page].images.size(), one.pages[page].images.size());
            for (int i = 0; i < one.pages[page].images.size(); ++i) {
                const QRectF x = one.pages[page].images[i].visible(), y = other.pages[page].images[i].visible();
                for (double d : {x.left() - y.left(), x.top() - y.top(), x.right() - y.right(), x.bottom() - y.bottom()})
                    QVERIFY(qAbs(d) < 0.01 / 25.4 * 72);
            }
        }
    }

    // What the queue's driver writes still carries the words as text in embedded fonts.
    void words_come_out_of_the_print_queue_as_text()
    {
        m_cups->clearOutputs();
        const QString tracks = m_dir.filePath(QStringLiteral("tracks.txt"));
        QFile list(tracks);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Opening Song 3:12\nSecond Song 4:05\n");
        list.close();
        const Result r = inProcess(expand({"--print", "--back", "{back}", "--title", "Queued Album", "--artist",
                                           "Queued Band", "--tracks", tracks}));
        QCOMPARE(r.status, 0);
        QVERIFY(m_cups->waitForJobs());
        const QString out = m_cups->output(QStringLiteral("KovraA"));
        QVERIFY(QFileInfo::exists(out));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        for (const char *word : {"Queued", "Band", "Album", "Opening", "Song", "4:05"})
            QVERIFY2(words.contains(QLatin1String(word)), qPrintable(words));
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {out});
        QVERIFY(fonts.waitForFinished(30000));
        const QStringList rows = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!rows.isEmpty());
        for (const QString &row : rows)
            QVERIFY2(row.contains(QRegularExpression(QStringLiteral(R"(\syes\s+yes\s)"))), qPrintable(row));
    }

    void without_any_printer_it_says_how_to_go_on()
    {
        m_cups->stop(); // the print system is not running
        const Result none = inProcess(expand({"--print", "--front", "{front}"}));
        const QString pdf = m_dir.filePath(QStringLiteral("without a printer.pdf"));
        const Result file = inProcess(expand({"--print", "--pdf", pdf, "--front", "{front}"}));
        QVERIFY(m_cups->start());

        QCOMPARE(none.status, 1);
        QCOMPARE(none.err, QStringLiteral("no printer is set up: name one with --printer NAME, "
                                          "or write the covers to a file with --pdf FILE."));
        QCOMPARE(file.status, 0);
        QCOMPARE(file.out, QStringLiteral("1 sheet of Letter paper written to %1.").arg(pdf));
        QCOMPARE(PdfProbe::read(pdf).pages.size(), 1);
    }

    void a_printer_that_refuses_jobs_gets_none()
    {
        m_cups->clearOutputs();
        CupsServer::run(QStringLiteral("cupsreject"), {QStringLiteral("-r"), QStringLiteral("being serviced"),
                                                       QStringLiteral("KovraB")});
        const Result refused = inProcess(expand({"--print", "--printer", "KovraB", "--front", "{front}"}));
        CupsServer::run(QStringLiteral("cupsaccept"), {QStringLiteral("KovraB")});
        QCOMPARE(refused.status, 1);
        QCOMPARE(refused.err, QStringLiteral("KovraB is not accepting jobs: being serviced."));

        // A stopped printer takes the job into its queue: it is sent, and the user is told it waits.
        CupsServer::run(QStringLiteral("cupsdisable"), {QStringLiteral("KovraB")});
        const Result held = inProcess(expand({"--print", "--printer", "KovraB", "--front", "{front}"}));
        const bool queued = !CupsServer::run(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("KovraB")})
                                 .trimmed().isEmpty();
        CupsServer::run(QStringLiteral("cupsenable"), {QStringLiteral("KovraB")});
        QCOMPARE(held.status, 0);
        QVERIFY2(held.err.startsWith(QStringLiteral("KovraB is stopped")), qPrintable(held.err));
        QVERIFY(queued);
        QVERIFY(m_cups->waitForJobs());
        QCOMPARE(PdfProbe::read(m_cups->output(QStringLiteral("KovraB"))).pages.size(), 1);
    }

    // What the window asks the user about is refused here, with the reason.
    void a_printer_with_only_a4_paper_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // a trailing "*" matches any end

        QTest::newRow("auto takes the paper it has") << QStringList{"--front", "{front}"} << 0
                                                     << "1 sheet of A4 paper sent to KovraC.";
        QTest::newRow("letter asked for")
            << QStringList{"--paper", "letter", "--front", "{front}"} << 1
            << "KovraC does not offer Letter paper, so the covers would not print at their true size; try --paper auto.";
        QTest::newRow("a cover wider than it prints")
            << QStringList{"--paper", "a4", "--ds", "{ds}"} << 1
            << "the DS cover is larger than what KovraC prints on A4 paper: * at its right edge would be cut off.";
    }

    void a_printer_with_only_a4_paper()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);

        // The generic driver without Letter, Legal and borderless sheets, A4 its default.
        const QString queue = QStringLiteral("KovraC");
        QFile generic(QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"));
        QVERIFY(generic.open(QIODevice::ReadOnly));
        QByteArray ppd;
        for (QByteArray line : generic.readAll().split('\n')) {
            if (line.contains("Letter") && line.startsWith("*Default"))
                line.replace("Letter", "A4");
            else if (line.contains("Letter") || line.contains("Legal") || line.contains("Fullbleed"))
                continue;
            ppd += line + '\n';
        }
        QFile a4(m_dir.filePath(QStringLiteral("a4.ppd")));
        QVERIFY(a4.open(QIODevice::WriteOnly));
        a4.write(ppd);
        a4.close();
        int exitCode = -1;
        CupsServer::run(QStringLiteral("lpadmin"), {"-p", queue, "-E", "-v", "file://" + m_cups->output(queue), "-P",
                                                    a4.fileName()},
                        &exitCode);
        QCOMPARE(exitCode, 0);
        QFile::remove(m_cups->output(queue));

        const Result r = inProcess(expand(QStringList{"--print", "--printer", queue} + arguments));
        const QString line = r.status == 0 ? r.out : r.err;
        const QStringList parts = message.split(QLatin1Char('*'));
        QVERIFY2(line.startsWith(parts.first()) && line.endsWith(parts.last()), qPrintable(line));
        QCOMPARE(r.status, status);
        QVERIFY(m_cups->waitForJobs());
        QCOMPARE(QFileInfo::exists(m_cups->output(queue)), status == 0);
        if (status == 0) {
            const PdfProbe pdf = PdfProbe::read(m_cups->output(queue));
            QCOMPARE(pdf.pages.size(), 1);
            QCOMPARE(pdf.pages[0].mediaBox.size().toSize(), QSize(595, 842));
        }
    }

    // A picture that fails half-way through the document (its bytes gone bad
    // after loading) leaves no file, an older file of that name as it was,
    // and no job on a printer.
    void a_file_is_written_whole_or_not_at_all()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("older.pdf"));
        QFile older(pdf);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("an older file");
        older.close();

        CoverPrintJob::Selection selection;
        selection.ticked = {CoverKind::Front, CoverKind::Inside, CoverKind::Back};
        selection.pictures.insert(CoverKind::Front, LoadPicture(m_files.value(QStringLiteral("front"))));
        QImage screen(8, 8, QImage::Format_RGB32);
        screen.fill(Qt::red);
        selection.pictures.insert(CoverKind::Inside,
                                  Picture::fromEncoded(QByteArray(2000, 'x'), "jpeg", QSize(500, 500), screen));
        selection.pictures.insert(CoverKind::Back, LoadPicture(m_files.value(QStringLiteral("back"))));
        const SheetPlan plan = SheetPlanner::plan(selection.ticked, PaperPolicy::Automatic,
                                                  PrinterCapabilities{});
        QCOMPARE(plan.sheets.size(), 2);
        {
            SystemPrinter printer;
            printer.setOutputFile(pdf);
            QVERIFY(!CoverPrintJob::replay(plan, selection, printer, CoverPrintJob::OnFailure::Stop));
        }
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("an older file"));
        older.close();
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("older.pdf*")}, QDir::Files),
                 QStringList{QStringLiteral("older.pdf")});

        // Nor does a printer get the sheet drawn before the failure.
        m_cups->clearOutputs();
        const auto jobsOnB = [] {
            return CupsServer::run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"),
                                                              QStringLiteral("-o"), QStringLiteral("KovraB")});
        };
        const QString before = jobsOnB();
        {
            SystemPrinter printer;
            printer.setDestination(QStringLiteral("KovraB"));
            QVERIFY(!CoverPrintJob::replay(plan, selection, printer, CoverPrintJob::OnFailure::Stop));
        }
        QVERIFY(m_cups->waitForJobs());
        QCOMPARE(jobsOnB(), before);
        QVERIFY(!QFileInfo::exists(m_cups->output(QStringLiteral("KovraB"))));

        // The window's job goes on past the failed cover and ends the document.
        {
            SystemPrinter printer;
            printer.setOutputFile(pdf);
            QVERIFY(!CoverPrintJob::replay(plan, selection, printer, CoverPrintJob::OnFailure::GoOn));
        }
        const PdfProbe written = PdfProbe::read(pdf);
        QCOMPARE(written.pages.size(), 2);
        QCOMPARE(written.pages[0].images.size(), 1);
        QCOMPARE(written.pages[1].images.size(), 1);
    }

    void a_pdf_is_measured_data()
    {
        QTest::addColumn<QStringList>("covers");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("sheet");       // points, as the page lies
        QTest::addColumn<QMarginsF>("border"); // the typical printer's, turned with the page, points
        QTest::addColumn<Layout>("layout");

        const QMarginsF portrait(18, 36, 18, 36);
        const QMarginsF landscape(36, 18, 36, 18);
        QTest::newRow("three inserts on two pages")
            << QStringList{"--back", "{back}", "--inside", "{inside}", "--front", "{front}"} << "auto"
            << QSizeF(612, 792) << portrait
            << Layout{{{0, 0, 6840, 6840, {900, 900}}, {0, 7563, 6840, 6840, {500, 520}}},
                      {{0, 0, 8496, 6696, {700, 560}}}};
        // DS is 10.87 x 4.57 in exactly: fractional twips, no rounding.
        QTest::newRow("ds on legal, landscape") << QStringList{"--ds", "{ds}"} << "letter" << QSizeF(1008, 612)
                                                << landscape << Layout{{{0, 0, 15652.8, 6580.8, {1087, 457}}}};
        // 4.75 in at the file's 300 dpi is 1425 pixels: the width of 1000 would
        // pass as it is, the height of 3000 not, so the height comes down to
        // 1425 and the width, never enlarged, stays.
        QTest::newRow("a jpeg too tall for its place is reduced, not embedded")
            << QStringList{"--front", "{tall}"} << "letter" << QSizeF(612, 792) << portrait
            << Layout{{{0, 0, 6840, 6840, {1000, 1425}}}};
        QTest::newRow("dvd on a4, landscape") << QStringList{"--dvd", "{dvd}"} << "a4" << QSizeF(841.89, 595.28)
                                              << landscape << Layout{{{0, 0, 15390, 10260, {1200, 800}}}};
    }

    // Written into a file, measured like the window's jobs.
    void a_pdf_is_measured()
    {
        QFETCH(QStringList, covers);
        QFETCH(QString, paper);
        QFETCH(QSizeF, sheet);
        QFETCH(QMarginsF, border);
        QFETCH(Layout, layout);

        const QString pdf = m_dir.filePath(QStringLiteral("measured.pdf"));
        QFile::remove(pdf);
        const Result r = inProcess(expand(QStringList{"--print", "--pdf", pdf, "--paper", paper} + covers));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        const PdfProbe probe = PdfProbe::read(pdf);
        QVERIFY2(!probe.pages.isEmpty(), qPrintable(probe.error));
        const QRectF page = probe.pages[0].mediaBox;
        const Area area{page.left() + border.left(), page.top() + border.bottom(), page.right() - border.right(),
                        page.bottom() - border.top()};
        verifyLayout(probe, layout, sheet, area, false);
    }

    void with_cut_marks_covers_at_the_corner_move_in_for_them_data()
    {
        QTest::addColumn<QStringList>("covers");
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("warning");
        constexpr double In = 6 * 1440 / 25.4; // the marks' 1 mm gap and 5 mm length
        QTest::newRow("front") << QStringList{"--front", "{front}"}
                               << Layout{{{In, In, 6840, 6840, {900, 900}}}} << QString();
        // The lower insert keeps its place, and ends at the printable area's bottom.
        QTest::newRow("three inserts")
            << QStringList{"--back", "{back}", "--inside", "{inside}", "--front", "{front}"}
            << Layout{{{In, In, 6840, 6840, {900, 900}}, {In, 7563, 6840, 6840, {500, 520}}},
                      {{In, In, 8496, 6696, {700, 560}}}}
            << QStringLiteral("No room for cut marks at the bottom of the Inside cover.");
    }

    // Cut Marks ticked in the window: the command line prints them too, the
    // covers moved in from the printable area's top and left for them.
    void with_cut_marks_covers_at_the_corner_move_in_for_them()
    {
        QFETCH(QStringList, covers);
        QFETCH(Layout, layout);
        QFETCH(QString, warning);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile ini(folder.filePath(QStringLiteral("kovra2.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[PrinterAlignment]\nCutMarks=1\n");
        ini.close();
        App::setPath(folder.path());
        const auto back = qScopeGuard([] { App::setPath(QString()); });

        const QString pdf = m_dir.filePath(QStringLiteral("marked.pdf"));
        QFile::remove(pdf);
        const Result r = inProcess(expand(QStringList{"--print", "--pdf", pdf} + covers));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, warning);
        const PdfProbe probe = PdfProbe::read(pdf);
        QVERIFY2(!probe.pages.isEmpty(), qPrintable(probe.error));
        const QRectF page = probe.pages[0].mediaBox;
        const Area area{page.left() + 18, page.top() + 36, page.right() - 18, page.bottom() - 36};
        verifyLayout(probe, layout, QSizeF(612, 792), area, false);
        // The mark above the first cover's top-left corner runs from 1 mm
        // off it to the printable area's top edge.
        bool found = false;
        for (const PdfProbe::Stroke &s : probe.pages[0].strokes) {
            const QPointF a = toJobTwips(s.line.p1(), area, false, false);
            const QPointF b = toJobTwips(s.line.p2(), area, false, false);
            const auto at = [](QPointF p, double x, double y) { return qAbs(p.x() - x) < Tolerance && qAbs(p.y() - y) < Tolerance; };
            const double x = 6 * 1440 / 25.4, y = 5 * 1440 / 25.4;
            found = found || (at(a, x, y) && at(b, x, 0)) || (at(b, x, y) && at(a, x, 0));
        }
        QVERIFY2(found, qPrintable(QStringLiteral("%1 strokes, none above the corner").arg(probe.pages[0].strokes.size())));
    }

    // The program as a script starts it: no display, no window, to a queue of
    // the private server. It prints, measured on paper, and leaves the
    // default printer and the settings alone.
    void the_program_prints_from_a_console()
    {
        // A copy in a folder of its own that may be written: where kovra2.ini would go first.
        const QString folder = m_dir.filePath(QStringLiteral("portable"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/kovra2");
        QFile::remove(program);
        QVERIFY(QFile::copy(qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/kovra2"), program));
        const QString home = m_cups->home();
        QProcessEnvironment env = console(home);
        QByteArray lpoptions;
        if (QFile f(m_cups->lpoptions()); f.open(QIODevice::ReadOnly))
            lpoptions = f.readAll();

        m_cups->clearOutputs();
        const QString dvd = m_files.value(QStringLiteral("dvd"));
        const Result r = throughProgram(program, {"--print", "--printer", "KovraB", "--dvd", dvd}, env);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("1 sheet of Legal paper sent to KovraB.\n"));
        QCOMPARE(r.status, 0);
        QVERIFY(m_cups->waitForJobs());
        // CUPS writes the landscape page on a portrait Legal sheet, turned.
        const Area legal = imageableArea(m_cups->ppd(QStringLiteral("KovraB")), QStringLiteral("Legal"));
        verifyLayout(PdfProbe::read(m_cups->output(QStringLiteral("KovraB"))),
                     Layout{{{0, 0, 15390, 10260, {1200, 800}}}}, QSizeF(612, 1008), legal, true);

        // A failure is one line on standard error, nothing on standard output.
        const Result missing = throughProgram(program, {"--print", "--mini", m_dir.filePath(QStringLiteral("gone.bmp"))}, env);
        QCOMPARE(missing.status, 1);
        QCOMPARE(missing.out, QString());
        QCOMPARE(missing.err, QStringLiteral("kovra2: the Mini CD picture %1 does not exist.\n")
                                  .arg(m_dir.filePath(QStringLiteral("gone.bmp"))));
        const Result together = throughProgram(program, {"--print", "--psp", dvd, "--back", dvd}, env);
        QCOMPARE(together.status, 2);
        QCOMPARE(together.err.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("kovra2: --back and --psp cannot be printed together: "
                                "--dvd, --mini, --psp, --ds and --slim each print alone."));

        QFile after(m_cups->lpoptions());
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), lpoptions);
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/kovra2.ini")));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config/kovra2")));
    }

    // An installed copy, with shipped defaults beside it, run by a user who
    // may not write its folder: the print reads the printer's alignment and
    // the paper setting, and a read makes no settings folder or file.
    void an_installed_copy_prints_without_writing_settings()
    {
        if (AsOrdinaryUser::needed() && AsOrdinaryUser::setpriv().isEmpty())
            QSKIP("needs setpriv to run as an ordinary user");
        const QString installed = m_dir.filePath(QStringLiteral("usr/lib/kovra2"));
        QVERIFY(QDir().mkpath(installed));
        const QString program = installed + QStringLiteral("/kovra2");
        QFile::remove(program);
        QVERIFY(QFile::copy(qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/kovra2"), program));
        {
            QFile shipped(installed + QStringLiteral("/kovra2.ini"));
            QVERIFY(shipped.open(QIODevice::WriteOnly | QIODevice::Truncate));
            shipped.write("[MAIN]\nTab=1\n");
        }
        const QString home = m_dir.filePath(QStringLiteral("installed-home"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(AsOrdinaryUser::openUpTo(installed, m_dir.path()));
        QVERIFY(AsOrdinaryUser::own(home));
        if (!AsOrdinaryUser::needed())
            QVERIFY(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QProcessEnvironment env = console(home);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));

        m_cups->clearOutputs();
        const auto [command, arguments] = AsOrdinaryUser::command(
            program, {QStringLiteral("--print"), QStringLiteral("--printer"), QStringLiteral("KovraB"),
                      QStringLiteral("--dvd"), m_files.value(QStringLiteral("dvd"))});
        const Result r = throughProgram(command, arguments, env);
        QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("1 sheet of Legal paper sent to KovraB.\n"));
        QCOMPARE(r.status, 0);
        QVERIFY(m_cups->waitForJobs());
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config")));
        QCOMPARE(QDir(installed).entryList(QDir::Files | QDir::Hidden), (QStringList{"kovra2", "kovra2.ini"}));
    }
};

QTEST_MAIN(CommandLinePrintTest)
#include "CommandLinePrintTest.moc"
