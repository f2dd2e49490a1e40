// End to end: the real main window prints through a private CUPS server onto
// file-backed PDF queues, and the PDFs CUPS writes are measured.
#include "TickCovers.h"
#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "CupsProfile.h"
#include "CupsServer.h"
#include "CupsSpooler.h"
#include "SystemPrinter.h"
#include "SystemPrinters.h"
#include "Form1.h"
#include "ImageControl.h"
#include "MainWindowHooks.h"
#include "PdfProbe.h"
#include "SoftCovers.h"
#include "SheetMeasure.h"
#include "PictureLoader.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>
#include <QMap>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

struct Placed
{
    CoverKind kind;
    double x, y, width, height; // twips
};
using Layout = QList<QList<Placed>>; // per page

using Margins = ImageableArea;

constexpr double Tolerance = 0.01 / 25.4 * 1440; // 0.01 mm in twips

} // namespace

class CupsPrintingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_pictures;
    QMap<CoverKind, QString> m_files;
    QMap<CoverKind, QSize> m_sizes;

    struct Session
    {
        RecordingMsgBox boxes;
        bool ended = false;
        std::unique_ptr<frmcovercreator> form;
    };

    std::unique_ptr<Session> openMainWindow()
    {
        auto s = std::make_unique<Session>();
        RetainOriginalPrinter::setStartupPrinterName(QString());
        MainWindowHooks hooks;
        wiring::wirePrinting(hooks);
        Session *raw = s.get();
        hooks.endApplication = [raw] { raw->ended = true; };
        s->form = std::make_unique<frmcovercreator>(hooks);
        s->form->Form_Load();
        return s;
    }

    void loadAll(frmcovercreator &form)
    {
        for (auto it = m_files.begin(); it != m_files.end(); ++it)
            form.coverSet().setPicture(it.key(), LoadPicture(it.value()));
    }

    static void tick(frmcovercreator &form, const QList<CoverKind> &kinds) { tickCovers(form, kinds); }

    static QString writePicture(const QString &path, QSize size, const char *format, QColor tint)
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, tint);
        g.setColorAt(1, QColor(20, 200, 60));
        p.fillRect(image.rect(), g);
        p.fillRect(QRect(0, 0, size.width() / 4, size.height() / 4), Qt::blue); // marks the top-left
        p.end();
        image.save(path, format, 90);
        return path;
    }

    // The generic driver's borders are the same on opposite sides, so a
    // landscape page turned the wrong way would still land in place. The
    // queue gets a driver whose four borders all differ.
    void giveUnevenMargins(const QString &queue)
    {
        QFile in(m_cups->ppd(queue));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray ppd = in.readAll();
        in.close();
        const QByteArray letter = "*ImageableArea Letter/Letter: \"18 36 594 756\"";
        const QByteArray legal = "*ImageableArea Legal/Legal: \"18 36 594 972\"";
        QVERIFY(ppd.contains(letter) && ppd.contains(legal));
        ppd.replace(letter, "*ImageableArea Letter/Letter: \"10 50 582 772\"");
        ppd.replace(legal, "*ImageableArea Legal/Legal: \"10 50 582 988\"");
        QFile out(m_cups->dir() + QStringLiteral("/uneven.ppd"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ppd);
        out.close();
        int exitCode = -1;
        CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-P"), out.fileName()},
                        &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(imageableArea(m_cups->ppd(queue), QStringLiteral("Legal")).lly, 50.0);
    }

    static double printerResolution(const QString &queue)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        return printer.resolution();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_cups = std::make_unique<CupsServer>();
        QVERIFY(m_cups->start());
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));
        giveUnevenMargins(QStringLiteral("KovraA"));

        const struct { CoverKind kind; QSize size; const char *format; QColor tint; } pictures[] = {
            {CoverKind::Front, {900, 900}, "jpg", Qt::red},
            {CoverKind::Inside, {800, 820}, "jpg", Qt::yellow},
            {CoverKind::Back, {700, 560}, "bmp", Qt::magenta},   // lossless on paper
            {CoverKind::DVD, {1200, 800}, "jpg", Qt::red},
            {CoverKind::Mini, {4200, 300}, "jpg", Qt::cyan},     // wider than the printer resolves
            {CoverKind::PSP, {640, 512}, "bmp", Qt::red},
            {CoverKind::DS, {1087, 457}, "jpg", Qt::red},
            {CoverKind::SLIM, {1000, 700}, "jpg", Qt::red},
        };
        for (const auto &p : pictures) {
            const QString name = QStringLiteral("%1.%2").arg(CoverCatalogue::index(p.kind)).arg(QLatin1String(p.format));
            m_files[p.kind] = writePicture(m_pictures.filePath(name), p.size, p.format, p.tint);
            m_sizes[p.kind] = p.size;
        }
    }

    void cleanupTestCase()
    {
        m_cups.reset();
    }

    void covers_print_at_their_true_size_data()
    {
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<Layout>("layout");

        const QString legalText = QStringLiteral("Please make sure your printer is on and you are using LEGAL sized paper!");
        const QString paperText = QStringLiteral("Please make sure your printer is on and full of paper.");
        using K = CoverKind;
        QTest::newRow("dvd") << QList<K>{K::DVD} << "Legal" << true << legalText
                             << Layout{{{K::DVD, 0, 0, 15390, 10260}}};
        QTest::newRow("mini cd") << QList<K>{K::Mini} << "Letter" << true << paperText
                                 << Layout{{{K::Mini, 0, 0, 4680, 4968}}};
        QTest::newRow("psp") << QList<K>{K::PSP} << "Letter" << true << paperText
                             << Layout{{{K::PSP, 0, 0, 11880, 9540}}};
        QTest::newRow("ds, fractional twips") << QList<K>{K::DS} << "Legal" << true << legalText
                                              << Layout{{{K::DS, 0, 0, 15652.8, 6580.8}}};
        QTest::newRow("slim") << QList<K>{K::SLIM} << "Legal" << true << legalText
                              << Layout{{{K::SLIM, 0, 0, 15030, 10260}}};
        QTest::newRow("inside alone goes to the top") << QList<K>{K::Inside} << "Letter" << false << paperText
                                                      << Layout{{{K::Inside, 0, 0, 6840, 6840}}};
        QTest::newRow("front and back share a page") << QList<K>{K::Front, K::Back} << "Letter" << false << paperText
                                                     << Layout{{{K::Front, 0, 0, 6840, 6840}, {K::Back, 0, 7563, 8496, 6696}}};
        QTest::newRow("all three inserts on two pages")
            << QList<K>{K::Front, K::Inside, K::Back} << "Letter" << false << paperText
            << Layout{{{K::Front, 0, 0, 6840, 6840}, {K::Inside, 0, 7563, 6840, 6840}}, {{K::Back, 0, 0, 8496, 6696}}};
        QTest::newRow("a standalone kind wins over the inserts")
            << QList<K>{K::PSP, K::Front} << "Letter" << true << paperText << Layout{{{K::PSP, 0, 0, 11880, 9540}}};
    }

    void covers_print_at_their_true_size()
    {
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(QString, paper);
        QFETCH(bool, landscape);
        QFETCH(QString, confirmation);
        QFETCH(Layout, layout);

        m_cups->clearOutputs();
        auto s = openMainWindow();
        loadAll(*s->form);
        tick(*s->form, ticked);
        s->form->cmdPrint()->click();

        QCOMPARE(s->boxes.shown.size(), 1);
        // The test's pictures are small: the confirmation names those that will look soft.
        QCOMPARE(s->boxes.shown[0].text, confirmation + softLines(*s->form, ticked));
        QCOMPARE(s->boxes.shown[0].title, QStringLiteral("Printing Covers"));
        QVERIFY(m_cups->waitForJobs());
        // The job itself asks for colour, whatever the queue's default.
        QVERIFY(m_cups->lastJobAttributes().contains(QByteArray("print-color-mode\x00\x05" "color", 23)));

        const PdfProbe pdf = PdfProbe::read(m_cups->output(QStringLiteral("KovraA")));
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), layout.size());

        const QSizeF sheet = paper == QLatin1String("Legal") ? QSizeF(612, 1008) : QSizeF(612, 792);
        const Margins m = imageableArea(m_cups->ppd(QStringLiteral("KovraA")), paper);
        QVERIFY2(m.llx != m.lly && m.llx != 612 - m.urx && m.lly != sheet.height() - m.ury, "the borders differ");
        const double dpi = printerResolution(QStringLiteral("KovraA"));
        for (int page = 0; page < layout.size(); ++page) {
            const PdfProbe::Page &p = pdf.pages[page];
            QCOMPARE(p.rotate % 360, 0);
            QCOMPARE(p.mediaBox.size(), sheet);
            QCOMPARE(p.images.size(), layout[page].size());
            for (int i = 0; i < layout[page].size(); ++i) {
                const Placed &want = layout[page][i];
                const PdfProbe::Image &image = p.images[i];
                const QPointF across = image.topRight() - image.topLeft();
                // A landscape page lies across a portrait sheet: the picture runs up or down it.
                if (landscape) {
                    QVERIFY2(qAbs(across.x()) < 1e-3, "a landscape picture runs along the sheet's long side");
                } else {
                    QVERIFY2(qAbs(across.y()) < 1e-3 && across.x() > 0, "a portrait picture runs across the sheet");
                }
                const bool runsUp = across.y() > 0;
                const QPointF tl = toJobTwips(image.topLeft(), m, landscape, runsUp);
                const QPointF tr = toJobTwips(image.topRight(), m, landscape, runsUp);
                const QPointF bl = toJobTwips(image.bottomLeft(), m, landscape, runsUp);
                const QString where = QStringLiteral("page %1 picture %2: top-left (%3, %4) right edge %5 bottom %6")
                                          .arg(page + 1).arg(i + 1).arg(tl.x()).arg(tl.y()).arg(tr.x()).arg(bl.y());
                QVERIFY2(qAbs(tl.x() - want.x) < Tolerance && qAbs(tl.y() - want.y) < Tolerance, qPrintable(where));
                QVERIFY2(qAbs(tr.x() - (want.x + want.width)) < Tolerance && qAbs(tr.y() - want.y) < Tolerance, qPrintable(where));
                QVERIFY2(qAbs(bl.x() - want.x) < Tolerance && qAbs(bl.y() - (want.y + want.height)) < Tolerance, qPrintable(where));

                // Colour kept; JPEG sources stay JPEG, the others lossless.
                QCOMPARE(image.colorSpace, QStringLiteral("/DeviceRGB"));
                const bool jpeg = m_files[want.kind].endsWith(QLatin1String(".jpg"));
                QCOMPARE(image.filter == QLatin1String("/DCTDecode"), jpeg);
                // At the picture's own resolution or the printer's, whichever is lower.
                const QSize source = m_sizes[want.kind];
                QCOMPARE(image.width, qMin(source.width(), int(std::ceil(want.width * dpi / 1440 - 1e-6))));
                QCOMPARE(image.height, qMin(source.height(), int(std::ceil(want.height * dpi / 1440 - 1e-6))));
                // Worked by hand: the Mini CD's 3.25 in take 975, 1950 or 3900 of
                // the picture's 4200 pixels at 300, 600 or 1200 dpi; its 300 rows stay.
                if (want.kind == CoverKind::Mini) {
                    const QMap<int, int> miniWidth{{300, 975}, {600, 1950}, {1200, 3900}};
                    QVERIFY2(miniWidth.contains(int(dpi)), qPrintable(QString::number(dpi)));
                    QCOMPARE(QSize(image.width, image.height), QSize(miniWidth.value(int(dpi)), 300));
                }
            }
        }
    }

    // A JPEG the printer takes at its own size reaches the printed document
    // as the file's own bytes, through CUPS's filters too; one it must
    // reduce is re-encoded, so its bytes are not there.
    void a_jpeg_at_its_own_size_is_printed_from_its_own_bytes_data()
    {
        QTest::addColumn<CoverKind>("kind");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("dvd, smaller than the printer resolves") << CoverKind::DVD << true;
        QTest::newRow("mini cd, wider than the printer resolves") << CoverKind::Mini << false;
    }

    void a_jpeg_at_its_own_size_is_printed_from_its_own_bytes()
    {
        QFETCH(CoverKind, kind);
        QFETCH(bool, unchanged);
        m_cups->clearOutputs();
        auto s = openMainWindow();
        loadAll(*s->form);
        tick(*s->form, {kind});
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        QFile printed(m_cups->output(QStringLiteral("KovraA")));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QFile source(m_files[kind]);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray document = printed.readAll();
        const QByteArray jpeg = source.readAll();
        QVERIFY(document.size() > 1000);
        QCOMPARE(document.contains(jpeg), unchanged);
        if (unchanged)
            QVERIFY2(document.size() < jpeg.size() + 64 * 1024, "the document is about the size of its picture");
    }

    // The print system going away between the first picture and the end of
    // the document: the hand-over fails, and says why, instead of passing.
    void a_document_the_print_system_does_not_take_is_reported()
    {
        SystemPrinter printer;
        const Picture picture = LoadPicture(m_files[CoverKind::Front]);
        QVERIFY(printer.paintPicture(picture, 0, 0, 6840, 6840));
        m_cups->stop();
        QVERIFY(!printer.endDoc());
        QVERIFY(!printer.lastError().isEmpty());
        QVERIFY(m_cups->start());
        giveUnevenMargins(QStringLiteral("KovraA"));
    }

    // A picture whose header reads but whose data is cut off is found out only
    // when its page is drawn: the page break or the end of the document
    // fails for it, instead of a sheet short of a cover passing as printed.
    void a_picture_damaged_past_its_header_fails_the_step_that_draws_its_page_data()
    {
        QTest::addColumn<bool>("damagedFirst");
        QTest::newRow("on the first of two pages") << true;
        QTest::newRow("on the last page") << false;
    }
    void a_picture_damaged_past_its_header_fails_the_step_that_draws_its_page()
    {
        QFETCH(bool, damagedFirst);
        QFile source(m_files[CoverKind::Front]);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const Picture good = LoadPicture(m_files[CoverKind::Front]);
        const Picture damaged = Picture::fromEncoded(bytes.left(bytes.size() / 2), "jpeg", good.size(), QImage(8, 8, QImage::Format_RGB32));
        QVERIFY(damaged.isDecodable());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("covers.pdf"));
        SystemPrinter printer;
        printer.setOutputFile(target);
        QVERIFY(printer.paintPicture(damagedFirst ? damaged : good, 0, 0, 6840, 6840));
        QCOMPARE(printer.newPage(), !damagedFirst);
        QVERIFY(printer.paintPicture(damagedFirst ? good : damaged, 0, 0, 6840, 6840));
        QCOMPARE(printer.endDoc(), damagedFirst);
        // What could be drawn still went out, on its own page (an empty last
        // page is left out of the document).
        const PdfProbe pdf = PdfProbe::read(target);
        QCOMPARE(pdf.pages.size(), damagedFirst ? 2 : 1);
        const int goodPage = damagedFirst ? 1 : 0;
        int images = 0;
        for (const PdfProbe::Page &page : pdf.pages)
            images += int(page.images.size());
        QCOMPARE(images, 1);
        QCOMPARE(pdf.pages[goodPage].images.size(), 1);
    }

    void the_profile_and_spooler_describe_the_cups_destinations()
    {
        CupsProfile profile;
        SystemPrinters printers;
        QCOMPARE(printers.count(), 2);
        QCOMPARE(printers.deviceName(0), QStringLiteral("KovraA"));
        QCOMPARE(printers.deviceName(1), QStringLiteral("KovraB"));

        const QString uriB = QStringLiteral("file://") + m_cups->output(QStringLiteral("KovraB"));
        QCOMPARE(profile.GetProfileString("PrinterPorts", "KovraB", "", 1024),
                 QStringLiteral("Generic PDF Printer,") + uriB + QStringLiteral(",15,45"));
        QCOMPARE(profile.GetProfileString("printerports", "Nowhere", "", 1024), QString());
        QCOMPARE(profile.GetProfileString("WINDOWS", "device", ",,,", 254).section(',', 0, 0), QStringLiteral("KovraA"));
        QCOMPARE(profile.GetProfileString("windows", "device", ",,,", 4), QStringLiteral("Kov"));

        // Other lines of the user's lpoptions survive a switch and a switch back.
        QDir().mkpath(m_cups->home() + QStringLiteral("/.cups"));
        {
            QFile f(m_cups->lpoptions());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Dest KovraB sides=two-sided-long-edge\nDest KovraA/draft print-quality=3\n");
        }
        QVERIFY(profile.WriteProfileString("windows", "Device", "KovraB,Generic PDF Printer," + uriB));
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraB"));
        QVERIFY(!profile.WriteProfileString("windows", "Device", "Nowhere,x,y"));
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraB"));

        CupsSpooler spooler;
        Spooler::Handle handle = 0;
        QVERIFY(!spooler.OpenPrinter(QStringLiteral("Nowhere"), &handle, Spooler::PRINTER_ALL_ACCESS));
        QVERIFY(spooler.OpenPrinter(QStringLiteral("KovraA"), &handle, Spooler::PRINTER_ALL_ACCESS));
        std::uint32_t needed = 0;
        QVERIFY(!spooler.GetPrinter(handle, 5, nullptr, 0, &needed));
        QVERIFY(needed > 20);
        QByteArray record(int(needed), '\0');
        QVERIFY(spooler.GetPrinter(handle, 5, record.data(), needed, &needed));
        const auto *words = reinterpret_cast<const std::uint32_t *>(record.constData());
        QCOMPARE(QByteArray(record.constData() + words[0]), QByteArray("KovraA"));
        QCOMPARE(words[2] & Spooler::PRINTER_ATTRIBUTE_DEFAULT, 0u);
        PRINTER_INFO_5 info{QStringLiteral("KovraA"), QString(), Spooler::PRINTER_ATTRIBUTE_DEFAULT, 15000, 45000};
        QVERIFY(spooler.SetPrinter(handle, 5, info, 0));
        QVERIFY(spooler.ClosePrinter(handle));
        QCOMPARE(spooler.openHandles(), 0);
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));

        QFile f(m_cups->lpoptions());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray options = f.readAll();
        QVERIFY2(options.contains("Dest KovraB sides=two-sided-long-edge\n"), options.constData());
        QVERIFY2(options.contains("Dest KovraA/draft print-quality=3\n"), options.constData());
        QVERIFY2(options.contains("Default KovraA\n"), options.constData());
        QVERIFY(!options.contains("Default KovraB"));
        f.close();
        QFile::remove(m_cups->lpoptions());
    }

    void cancelling_the_confirmation_prints_nothing()
    {
        m_cups->clearOutputs();
        auto s = openMainWindow();
        loadAll(*s->form);
        tick(*s->form, {CoverKind::DVD});
        s->boxes.answers = {MsgBox::Cancel};
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        QVERIFY(!QFile::exists(m_cups->output(QStringLiteral("KovraA"))));
    }

    void a_slot_whose_picture_cannot_be_decoded_sends_no_sheet()
    {
        m_cups->clearOutputs();
        auto s = openMainWindow();
        QImage screen(10, 10, QImage::Format_RGB32);
        screen.fill(Qt::red);
        s->form->coverSet().setPicture(CoverKind::Front, 
            Picture::fromEncoded(QByteArray("no longer a JPEG"), "jpeg", QSize(900, 900), screen));
        tick(*s->form, {CoverKind::Front});
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        QVERIFY(!QFile::exists(m_cups->output(QStringLiteral("KovraA"))));
        QCOMPARE(s->boxes.shown.size(), 1); // the confirmation only
    }

    void the_chooser_switches_the_default_and_closing_restores_the_startup_printer()
    {
        m_cups->clearOutputs();
        auto s = openMainWindow();
        QCOMPARE(RetainOriginalPrinter::StartupPrinterName(), QStringLiteral("KovraA"));

        s->form->A_Click();
        auto *chooser = s->form->findChild<Form1 *>(QStringLiteral("Form1"));
        QVERIFY(chooser);
        QVERIFY(chooser->isVisible());
        QCOMPARE(chooser->List1()->count(), 2);
        const auto items = chooser->List1()->findItems(QStringLiteral("KovraB"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        items.front()->setSelected(true);
        chooser->Command1()->click();
        QCOMPARE(s->boxes.shown.last().text, QStringLiteral("KovraB has successfully been set as the temporary printer."));
        QCOMPARE(s->boxes.shown.last().title, QStringLiteral("Kovra2"));
        QVERIFY(!chooser->isVisible());
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraB"));

        // The job follows the default.
        loadAll(*s->form);
        tick(*s->form, {CoverKind::Front});
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        QVERIFY(QFile::exists(m_cups->output(QStringLiteral("KovraB"))));
        QVERIFY(!QFile::exists(m_cups->output(QStringLiteral("KovraA"))));

        s->form->close();
        QVERIFY(s->ended);
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));
        QFile options(m_cups->lpoptions());
        QVERIFY(options.open(QIODevice::ReadOnly));
        QVERIFY(options.readAll().contains("Default KovraA"));
    }

    void a_destination_rejecting_jobs_prints_nothing_and_does_not_hang()
    {
        m_cups->clearOutputs();
        CupsServer::run(QStringLiteral("cupsreject"), {QStringLiteral("KovraA")});
        auto s = openMainWindow();
        loadAll(*s->form);
        tick(*s->form, {CoverKind::Front, CoverKind::Inside});
        QElapsedTimer timer;
        timer.start();
        s->form->cmdPrint()->click();
        QVERIFY(timer.elapsed() < 5000);
        CupsServer::run(QStringLiteral("cupsaccept"), {QStringLiteral("KovraA")});
        QVERIFY(m_cups->waitForJobs());
        QVERIFY(!QFile::exists(m_cups->output(QStringLiteral("KovraA"))));
        QCOMPARE(s->boxes.shown.size(), 1); // only the confirmation
    }

    void a_stopped_printer_keeps_the_job_until_it_is_started_again()
    {
        m_cups->clearOutputs();
        CupsServer::run(QStringLiteral("cupsdisable"), {QStringLiteral("KovraA")});
        auto s = openMainWindow();
        loadAll(*s->form);
        tick(*s->form, {CoverKind::SLIM});
        QElapsedTimer timer;
        timer.start();
        s->form->cmdPrint()->click();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!CupsServer::run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty());
        CupsServer::run(QStringLiteral("cupsenable"), {QStringLiteral("KovraA")});
        QVERIFY(m_cups->waitForJobs());
        QCOMPARE(PdfProbe::read(m_cups->output(QStringLiteral("KovraA"))).pages.size(), 1);
    }

    void a_printer_removed_after_choosing_falls_back_without_a_crash()
    {
        m_cups->clearOutputs();
        auto s = openMainWindow();
        s->form->A_Click();
        auto *chooser = s->form->findChild<Form1 *>(QStringLiteral("Form1"));
        chooser->List1()->findItems(QStringLiteral("KovraB"), Qt::MatchExactly).front()->setSelected(true);
        chooser->Command1()->click();
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraB"));
        CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("KovraB")});

        loadAll(*s->form);
        tick(*s->form, {CoverKind::Front});
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        // The server's default takes over, as the print system itself would.
        QVERIFY(QFile::exists(m_cups->output(QStringLiteral("KovraA"))));

        s->form->close();
        QCOMPARE(m_cups->userDefault(), QStringLiteral("KovraA"));
        // Put the queue back for the tests that follow.
        m_cups->stop();
        QVERIFY(m_cups->start());
    }

    void without_any_printer_the_pages_can_be_saved_as_pdf()
    {
        auto s = openMainWindow();
        loadAll(*s->form);
        tick(*s->form, {CoverKind::DS});
        m_cups->stop(); // the print system goes away during the run

        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(documents);
        const QString target = m_pictures.filePath(QStringLiteral("saved covers.pdf"));
        QString suggested;
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 100; ++tries) {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                        suggested = dialog->selectedFiles().value(0);
                        dialog->selectFile(target);
                        static_cast<QDialog *>(dialog)->accept();
                        return;
                    }
                }
                QTest::qWait(20);
            }
        });
        QElapsedTimer timer;
        timer.start();
        s->form->cmdPrint()->click();
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(suggested, documents + QStringLiteral("/Kovra 2 covers.pdf"));
        // Where the file went is said once it is there.
        QCOMPARE(s->boxes.shown.last().text, QStringLiteral("Saved to ") + target);
        QCOMPARE(s->boxes.shown.last().flags, MsgBox::Information | MsgBox::OKOnly);

        const PdfProbe pdf = PdfProbe::read(target);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        QCOMPARE(pdf.pages[0].mediaBox.size(), QSizeF(1008, 612)); // Legal, landscape
        QCOMPARE(pdf.pages[0].images.size(), 1);
        const PdfProbe::Image &image = pdf.pages[0].images[0];
        // Placed as on a typical printer's printable area, so the file printed
        // later at 100 % is not cut: 0.25 in and 0.5 in borders, turned with the page.
        const Margins typical{36, 18, 972, 594};
        const QPointF tl = toJobTwips(image.topLeft(), typical, false, false);
        const QPointF tr = toJobTwips(image.topRight(), typical, false, false);
        const QPointF bl = toJobTwips(image.bottomLeft(), typical, false, false);
        QVERIFY(qAbs(tl.x()) < Tolerance && qAbs(tl.y()) < Tolerance);
        QVERIFY(qAbs(tr.x() - 15652.8) < Tolerance && qAbs(bl.y() - 6580.8) < Tolerance);

        // The inserts keep their two pages, with the page break, in the file too.
        QFile::remove(target);
        tick(*s->form, {CoverKind::Front, CoverKind::Inside, CoverKind::Back});
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 100; ++tries) {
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
        s->form->cmdPrint()->click();
        const PdfProbe inserts = PdfProbe::read(target);
        QCOMPARE(inserts.pages.size(), 2);
        QCOMPARE(inserts.pages[0].mediaBox.size(), QSizeF(612, 792));
        QCOMPARE(inserts.pages[1].mediaBox.size(), QSizeF(612, 792));
        QCOMPARE(inserts.pages[0].images.size(), 2);
        QCOMPARE(inserts.pages[1].images.size(), 1);
        const Margins letter{18, 36, 594, 756};
        const QPointF second = toJobTwips(inserts.pages[0].images[1].topLeft(), letter, false, false);
        const QPointF back = toJobTwips(inserts.pages[1].images[0].bottomLeft(), letter, false, false);
        QVERIFY(qAbs(second.x()) < Tolerance && qAbs(second.y() - 7563) < Tolerance);
        QVERIFY(qAbs(back.x()) < Tolerance && qAbs(back.y() - 6696) < Tolerance);
        tick(*s->form, {CoverKind::DS});

        // A file that cannot be written is said so, not passed over in silence.
        const QString unwritable = m_pictures.filePath(QStringLiteral("no such folder/covers.pdf"));
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 100; ++tries) {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                        dialog->selectFile(unwritable);
                        static_cast<QDialog *>(dialog)->accept();
                        return;
                    }
                }
                QTest::qWait(20);
            }
        });
        const qsizetype before = s->boxes.shown.size();
        s->form->cmdPrint()->click();
        QCOMPARE(s->boxes.shown.size(), before + 1); // straight to the file, then the failure
        const QString failure = s->boxes.shown.last().text;
        QVERIFY2(failure.startsWith(QStringLiteral("The covers could not be saved to /"))
                     && failure.endsWith(QStringLiteral("/no such folder/covers.pdf.")),
                 qPrintable(failure));
        QCOMPARE(s->boxes.shown.last().title, QStringLiteral("Kovra2"));
        QCOMPARE(s->boxes.shown.last().flags, MsgBox::Exclamation | MsgBox::OKOnly);
        QVERIFY(!QFile::exists(failure.mid(33).chopped(1)));

        // Cancelling the offer prints nothing and leaves no file.
        QFile::remove(target);
        QTimer::singleShot(0, s->form.get(), [&] {
            for (int tries = 0; tries < 100; ++tries) {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                        dialog->reject();
                        return;
                    }
                }
                QTest::qWait(20);
            }
        });
        s->form->cmdPrint()->click();
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(documents + QStringLiteral("/Kovra 2 covers.pdf")));

        s->form->close(); // the restore finds no printer and reports nothing
        QVERIFY(s->ended);
        QVERIFY(m_cups->start());
    }
};

QTEST_MAIN(CupsPrintingTest)
#include "CupsPrintingTest.moc"
