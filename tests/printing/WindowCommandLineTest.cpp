// The window's Print, kovra2 --print and File > Export PDF... on the same
// stored choices, through a private CUPS server onto file-backed PDF
// queues: what comes out is measured and compared.
#include "AlignmentSettings.h"
#include "CommandLine.h"
#include "CommandLinePrint.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "CupsServer.h"
#include "FitModeSettings.h"
#include "JobAttributes.h"
#include "PdfProbe.h"
#include "PictureLoader.h"
#include "PrintSettings.h"
#include "PrintSetup.h"
#include "PrintPreview.h"
#include "PrintingWindow.h"
#include "SettingsLocation.h"
#include "SheetMeasure.h"
#include "TickCovers.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using K = CoverKind;
constexpr double TwipsPerMm = 1440.0 / 25.4;
constexpr double PointTolerance = 0.01 * 72 / 25.4; // 0.01 mm in points

struct Stored
{
    QMap<K, FitMode> fit;
    bool cutMarks = false;
    PaperPolicy paper = PaperPolicy::Automatic;
    PrinterAdjustment adjustment{};
};

bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < PointTolerance && std::abs(a.y() - b.y()) < PointTolerance; }

QString at(QPointF p) { return QStringLiteral("(%1, %2) pt").arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3); }

// Two PDFs with the same pages, pictures and marks, to 0.01 mm.
void verifySame(const PdfProbe &window, const PdfProbe &line)
{
    QVERIFY2(window.error.isEmpty(), qPrintable(window.error));
    QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
    QCOMPARE(line.pages.size(), window.pages.size());
    for (int i = 0; i < window.pages.size(); ++i) {
        const PdfProbe::Page &w = window.pages[i];
        const PdfProbe::Page &l = line.pages[i];
        QVERIFY2(near(w.mediaBox.topLeft(), l.mediaBox.topLeft()) && near(w.mediaBox.bottomRight(), l.mediaBox.bottomRight()),
                 qPrintable(QStringLiteral("page %1: %2 x %3 pt and %4 x %5 pt").arg(i + 1).arg(w.mediaBox.width())
                                .arg(w.mediaBox.height()).arg(l.mediaBox.width()).arg(l.mediaBox.height())));
        QCOMPARE(l.images.size(), w.images.size());
        for (int j = 0; j < w.images.size(); ++j) {
            const PdfProbe::Image &a = w.images[j];
            const PdfProbe::Image &b = l.images[j];
            const QString where = QStringLiteral("page %1 picture %2: %3 and %4").arg(i + 1).arg(j + 1)
                                      .arg(at(a.topLeft()), at(b.topLeft()));
            QVERIFY2(near(a.topLeft(), b.topLeft()) && near(a.topRight(), b.topRight()) && near(a.bottomLeft(), b.bottomLeft()),
                     qPrintable(where));
            QCOMPARE(a.visible().isEmpty(), b.visible().isEmpty());
            if (!a.visible().isEmpty())
                QVERIFY2(near(a.visible().topLeft(), b.visible().topLeft())
                             && near(a.visible().bottomRight(), b.visible().bottomRight()),
                         qPrintable(where + QStringLiteral(", clipped differently")));
        }
        QCOMPARE(l.strokes.size(), w.strokes.size());
        for (int j = 0; j < w.strokes.size(); ++j)
            QVERIFY2(near(w.strokes[j].line.p1(), l.strokes[j].line.p1()) && near(w.strokes[j].line.p2(), l.strokes[j].line.p2()),
                     qPrintable(QStringLiteral("page %1 mark %2: %3 and %4").arg(i + 1).arg(j + 1)
                                    .arg(at(w.strokes[j].line.p1()), at(l.strokes[j].line.p1()))));
    }
}

} // namespace

Q_DECLARE_METATYPE(Stored)

class WindowCommandLineTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_pictures;
    QTemporaryDir m_config;
    QMap<K, QString> m_files;
    const QString m_queue = QStringLiteral("KovraA");

    void store(const Stored &stored)
    {
        FitModeSettings fit;
        for (K kind : CoverCatalogue::kinds())
            QVERIFY(fit.setMode(kind, stored.fit.value(kind, FitMode::Stretch)));
        QVERIFY(AlignmentSettings::setCutMarks(stored.cutMarks));
        QVERIFY(AlignmentSettings::setAdjustmentFor(m_queue, stored.adjustment));
        QVERIFY(PrintSettings().setPaper(stored.paper));
    }

    std::unique_ptr<PrintingWindow> window(const QList<K> &kinds)
    {
        auto s = PrintingWindow::open();
        s->form->Form_Load();
        for (K k : kinds)
            s->form->coverSet().setPicture(k, LoadPicture(m_files[k]));
        tickCovers(*s->form, kinds);
        return s;
    }

    // The window's Print, every question answered "Print" or "Print anyway".
    PdfProbe printFromWindow(const QList<K> &kinds, QStringList *messages = nullptr)
    {
        m_cups->clearOutputs();
        auto s = window(kinds);
        s->form->cmdPrint()->click();
        if (messages)
            for (const auto &b : s->boxes.shown)
                messages->append(b.text);
        if (!m_cups->waitForJobs())
            return PdfProbe{{}, QStringLiteral("the job did not finish")};
        return PdfProbe::read(m_cups->output(m_queue));
    }

    CommandLinePrint::Outcome printFromCommandLine(const QList<K> &kinds, const QStringList &extra)
    {
        m_cups->clearOutputs();
        QStringList arguments{QStringLiteral("kovra2"), QStringLiteral("--print"), QStringLiteral("--printer"), m_queue};
        for (K k : kinds)
            arguments << QStringLiteral("--") + CommandLinePrint::optionName(k) << m_files[k];
        CommandLine commandLine;
        const CommandLine::Parsed parsed = commandLine.parse(arguments + extra);
        if (parsed.command != CommandLine::Command::Print)
            return {CommandLinePrint::Usage, parsed.error, {}};
        const CommandLinePrint::Outcome outcome = CommandLinePrint::run(parsed.print);
        m_cups->waitForJobs();
        return outcome;
    }

    // File > Export PDF..., the save dialog answered with `target`.
    QStringList exportPdf(const QList<K> &kinds, const QString &target, QString *suggested = nullptr)
    {
        auto s = window(kinds);
        QAction *action = s->form->findChild<QAction *>(QStringLiteral("ExportPdf"));
        if (!action)
            return {QStringLiteral("no Export PDF item")};
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 500; ++tries) {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                        if (suggested)
                            *suggested = dialog->selectedFiles().value(0);
                        dialog->selectFile(target);
                        static_cast<QDialog *>(dialog)->accept();
                        return;
                    }
                }
                QTest::qWait(20);
            }
        });
        action->trigger();
        QStringList messages;
        for (const auto &b : s->boxes.shown)
            messages.append(b.text);
        return messages;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        SettingsLocation::setFolderWritableForTests([](const QString &) { return false; });
        m_cups = std::make_unique<CupsServer>();
        QVERIFY(m_cups->start());
        int code = -1;
        CupsServer::run(QStringLiteral("lpoptions"), {QStringLiteral("-d"), m_queue}, &code);
        QCOMPARE(code, 0);
        for (K k : CoverCatalogue::kinds()) {
            // Wider than any cover is tall, so each fit mode places it
            // differently, and sharp enough for every cover.
            QImage image(2000, 1200, QImage::Format_RGB32);
            image.fill(QColor(40 + 25 * CoverCatalogue::index(k), 120, 200));
            QPainter(&image).fillRect(QRect(0, 0, 500, 300), Qt::blue);
            m_files[k] = m_pictures.filePath(QStringLiteral("%1.jpg").arg(CoverCatalogue::index(k)));
            QVERIFY(image.save(m_files[k]));
        }
    }

    void cleanupTestCase()
    {
        m_cups.reset();
        SettingsLocation::setFolderWritableForTests({});
    }

    void the_command_line_prints_as_the_window_does_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QList<K>>("kinds");
        QTest::addColumn<QString>("warning"); // what the window asks about; empty: nothing
        QTest::addColumn<QString>("note");    // said besides, once printed
        QTest::newRow("fit modes of their own")
            << Stored{{{K::Front, FitMode::Fill}, {K::Back, FitMode::Fit}}} << QList<K>{K::Front, K::Back} << QString() << QString();
        QTest::newRow("cut marks on a4") << Stored{{{K::Inside, FitMode::Fit}}, true, PaperPolicy::A4}
                                         << QList<K>{K::Front, K::Inside, K::Back} << QString() << QString();
        QTest::newRow("an alignment inside the border")
            << Stored{{{K::DVD, FitMode::Fill}}, true, PaperPolicy::Automatic, {1.0, 1.5, 99.5, 100.5}} << QList<K>{K::DVD}
            << QString() << QString();
        QTest::newRow("an alignment that cuts, printed anyway")
            << Stored{{}, false, PaperPolicy::Automatic, {-2.0, 0, 100, 100}} << QList<K>{K::PSP}
            << "with the alignment of KovraA, 2.0 mm at the left of the PSP cover will not print." << QString();
        QTest::newRow("ds on a4, printed anyway") << Stored{{}, true, PaperPolicy::A4} << QList<K>{K::DS}
            << "the DS cover is larger than what KovraA prints on A4 paper: 4.5 mm at its right edge would be cut off."
            << "No room for cut marks at the left and right of the DS cover.";
    }

    void the_command_line_prints_as_the_window_does()
    {
        QFETCH(Stored, stored);
        QFETCH(QList<K>, kinds);
        QFETCH(QString, warning);
        QFETCH(QString, note);
        store(stored);
        QStringList messages;
        const PdfProbe fromWindow = printFromWindow(kinds, &messages);
        QCOMPARE(messages.size(), 1); // one confirmation, whatever it says
        if (!warning.isEmpty()) {
            // Without --force nothing is printed, and the finding says why.
            const CommandLinePrint::Outcome refused = printFromCommandLine(kinds, {});
            QCOMPARE(refused.status, int(CommandLinePrint::Failed));
            QCOMPARE(refused.message, warning);
            QVERIFY(!QFile::exists(m_cups->output(m_queue)));
        }
        const CommandLinePrint::Outcome done =
            printFromCommandLine(kinds, warning.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--force")});
        QCOMPARE(done.status, int(CommandLinePrint::Done));
        QCOMPARE(done.warning, note.isEmpty() ? warning : warning + QLatin1Char('\n') + note);
        verifySame(fromWindow, PdfProbe::read(m_cups->output(m_queue)));
        // The stored choices were read, not written.
        QCOMPARE(FitModeSettings().mode(kinds.first()), stored.fit.value(kinds.first(), FitMode::Stretch));
        QCOMPARE(AlignmentSettings::cutMarks(), stored.cutMarks);
    }

    // An option wins over the stored choice for one run, and is not kept.
    void options_override_the_stored_choices_for_one_run()
    {
        store(Stored{{{K::Front, FitMode::Fill}}, true});
        const PdfProbe stored = [&] {
            printFromCommandLine({K::Front}, {});
            return PdfProbe::read(m_cups->output(m_queue));
        }();
        store(Stored{{{K::Front, FitMode::Stretch}}, false});
        const PdfProbe fromWindow = printFromWindow({K::Front});
        printFromCommandLine({K::Front}, {QStringLiteral("--fit"), QStringLiteral("front=fill"), QStringLiteral("--cut-marks")});
        verifySame(stored, PdfProbe::read(m_cups->output(m_queue)));
        printFromCommandLine({K::Front}, {});
        verifySame(fromWindow, PdfProbe::read(m_cups->output(m_queue)));
    }

    // The preview lists under its pages what Print would say of them.
    void the_preview_lists_the_findings_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QList<K>>("kinds");
        QTest::addColumn<QString>("findings"); // empty: no list
        QTest::newRow("nothing to say") << Stored{} << QList<K>{K::Front, K::Back} << QString();
        QTest::newRow("ds on a4") << Stored{{}, false, PaperPolicy::A4} << QList<K>{K::DS}
            << "The DS cover is larger than what KovraA can print on A4 paper: 4.5 mm (0.18 in) at its right edge will not print.";
        // Moved 2 mm left, 2.5 mm of the 4.5 mm stay past the right edge.
        QTest::newRow("an alignment that cuts and ds on a4")
            << Stored{{}, false, PaperPolicy::A4, {-2.0, 0, 100, 100}} << QList<K>{K::DS}
            << "The DS cover is larger than what KovraA can print on A4 paper: 4.5 mm (0.18 in) at its right edge will not print.\n"
               "With the alignment of KovraA, 2.0 mm at the left and 2.5 mm at the right of the DS cover will not print.";
    }

    void the_preview_lists_the_findings()
    {
        QFETCH(Stored, stored);
        QFETCH(QList<K>, kinds);
        QFETCH(QString, findings);
        store(stored);
        auto s = window(kinds);
        bool seen = false;
        QString listed;
        QTimer::singleShot(0, s->form.get(), [&] {
            PrintPreview *preview = nullptr;
            for (int tries = 0; tries < 500 && !preview; ++tries) {
                preview = s->form->findChild<PrintPreview *>(QStringLiteral("PrintPreview"));
                if (!preview)
                    QTest::qWait(20);
            }
            if (!preview)
                return;
            seen = true;
            if (auto *label = preview->findChild<QLabel *>(QStringLiteral("PreviewFindings")))
                listed = label->text();
            preview->findChild<QPushButton *>(QStringLiteral("PreviewClose"))->click();
        });
        s->form->findChild<QAction *>(QStringLiteral("PrintPreview"))->trigger();
        QVERIFY(seen);
        QCOMPARE(listed, findings);
        QVERIFY(s->boxes.shown.isEmpty()); // shown, not asked
    }

    // Print Setup's copies for the printer reach the job, --copies wins for
    // one run, and the settings file is left byte for byte as it was.
    void the_command_line_carries_print_setup_and_copies()
    {
        store(Stored{});
        QVERIFY(PrintSetup().setSetupFor(m_queue, JobSetup{2, false, {}, {}}));
        QFile ini(SettingsLocation::readPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray before = ini.readAll();
        ini.close();

        QCOMPARE(printFromCommandLine({K::Front}, {}).status, int(CommandLinePrint::Done));
        QCOMPARE(newestJobAttributes().value("copies", "1"), QByteArray("2"));
        QCOMPARE(printFromCommandLine({K::Front}, {QStringLiteral("--copies"), QStringLiteral("3")}).status,
                 int(CommandLinePrint::Done));
        QCOMPARE(newestJobAttributes().value("copies", "1"), QByteArray("3"));

        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), before);
    }

    // Export PDF checks as Print does: a refusal alone, warnings asked once.
    void export_pdf_says_what_print_would_data()
    {
        QTest::addColumn<QList<K>>("kinds");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages"); // "{saved}" stands for the Saved to line
        QTest::newRow("no picture at all") << QList<K>{K::Front, K::Back} << false << int(MsgBox::OK)
            << QStringList{"The Front and Back covers have no picture. Choose a picture for each cover you want to print."};
        const QString ds = QStringLiteral("The DS cover is larger than what KovraA can print on A4 paper: 4.5 mm (0.18 in) "
                                          "at its right edge will not print.\nSave the PDF anyway?");
        QTest::newRow("ds on a4, saved anyway") << QList<K>{K::DS} << true << int(MsgBox::OK) << QStringList{ds, "{saved}"};
        QTest::newRow("ds on a4, cancelled") << QList<K>{K::DS} << true << int(MsgBox::Cancel) << QStringList{ds};
    }

    void export_pdf_says_what_print_would()
    {
        QFETCH(QList<K>, kinds);
        QFETCH(bool, pictures);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        store(Stored{{}, false, PaperPolicy::A4});
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        const QString target = documents + QStringLiteral("/checked.pdf");
        QFile::remove(target);
        auto s = window(kinds);
        if (!pictures)
            for (K k : kinds)
                s->form->coverSet().setPicture(k, Picture());
        s->boxes.answers = {answer};
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 500; ++tries) {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                        dialog->selectFile(target);
                        static_cast<QDialog *>(dialog)->accept();
                        return;
                    }
                }
                QTest::qWait(20);
            }
        });
        s->form->findChild<QAction *>(QStringLiteral("ExportPdf"))->trigger();
        QStringList shown;
        for (const auto &b : s->boxes.shown)
            shown.append(b.text);
        messages.replaceInStrings(QStringLiteral("{saved}"), QStringLiteral("Saved to ~/") + QDir::home().relativeFilePath(target));
        QCOMPARE(shown, messages);
        QCOMPARE(QFile::exists(target), messages.contains(QStringLiteral("Saved to ~/") + QDir::home().relativeFilePath(target)));
    }

    // Export PDF lays the covers out for the printer Print would use, without
    // its alignment, on the paper's exact size, and says where it saved them.
    void export_pdf_puts_the_covers_where_the_printer_prints_them()
    {
        store(Stored{{}, false, PaperPolicy::A4, {3.0, -2.0, 100, 100}});
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The private server's home for the user: the documents folder and "~" are the test's own.
        QVERIFY2(documents.startsWith(QDir::homePath() + QLatin1Char('/')) && QDir::homePath() != QStringLiteral("/root"),
                 qPrintable(documents));
        QVERIFY(QDir().mkpath(documents));
        const QString target = documents + QStringLiteral("/exported covers.pdf");
        QString suggested;
        const QStringList messages = exportPdf({K::Front, K::Back}, target, &suggested);
        QCOMPARE(suggested, documents + QStringLiteral("/Kovra 2 covers.pdf"));
        QCOMPARE(messages.value(messages.size() - 1),
                 QStringLiteral("Saved to ~/") + QDir::home().relativeFilePath(target));

        const PdfProbe pdf = PdfProbe::read(target);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        QVERIFY(std::abs(pdf.pages[0].mediaBox.width() - 595.276) < 0.001);
        QVERIFY(std::abs(pdf.pages[0].mediaBox.height() - 841.890) < 0.001);
        QCOMPARE(pdf.pages[0].images.size(), 2);
        // The printer's own printable corner, not the alignment's.
        // The driver's A4 is 595 x 842 pt; the file's is exact, its printable
        // area as far from the top-left corner as on the driver's sheet.
        ImageableArea area = imageableArea(m_cups->ppd(m_queue), QStringLiteral("A4"));
        const double shorter = 842 - pdf.pages[0].mediaBox.height();
        area.lly -= shorter;
        area.ury -= shorter;
        const QPointF front = toJobTwips(pdf.pages[0].images[0].topLeft(), area, false, false);
        const QPointF back = toJobTwips(pdf.pages[0].images[1].topLeft(), area, false, false);
        const double tolerance = 0.01 * TwipsPerMm;
        QVERIFY2(std::abs(front.x()) < tolerance && std::abs(front.y()) < tolerance,
                 qPrintable(QStringLiteral("front at %1, %2 twips").arg(front.x()).arg(front.y())));
        QVERIFY2(std::abs(back.x()) < tolerance && std::abs(back.y() - 7563) < tolerance,
                 qPrintable(QStringLiteral("back at %1, %2 twips").arg(back.x()).arg(back.y())));
        QVERIFY(!QFile::exists(m_cups->output(m_queue)) || m_cups->waitForJobs());
    }
};

QTEST_MAIN(WindowCommandLineTest)
#include "WindowCommandLineTest.moc"
