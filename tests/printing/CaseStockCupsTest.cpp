// Today's cases and pre-cut stock as they come out of the print system: each
// kind beyond the eight printed alone through --pdf and on a private CUPS
// queue, and covers on stock placed from the sheet's corner, moved by the
// printer's alignment, bleeding as far as their neighbours allow; each
// measured in the PDF to 0.01 mm.
#include "App.h"
#include "Cases.h"
#include "CheckBox.h"
#include "CoverSet.h"
#include "MoreTab.h"
#include "PrintSettings.h"
#include "PrintingWindow.h"
#include "CommandLinePrint.h"
#include "CoverPrintJob.h"
#include "CupsPrinterInfo.h"
#include "CupsServer.h"
#include "PaperSizes.h"
#include "PdfProbe.h"
#include "PictureLoader.h"
#include "PrintAlignment.h"
#include "SheetMeasure.h"
#include "SystemPrinter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr double ToleranceMm = 0.01;
constexpr double PointsPerMm = 72.0 / 25.4;

// Made up for the tests: two booklet places, 2 mm apart, on A4; and a disc
// label on A4.
const QByteArray TestStock = R"({"stock": [
  {"key": "KovraBooklets", "brand": "Testbrand", "part": "T-B2", "what": "two booklets", "paper": "A4",
   "places": [{"kind": "Front", "x": 45, "y": 20}, {"kind": "Inside", "x": 45, "y": 142.65}]},
  {"key": "KovraDisc", "brand": "Testbrand", "part": "T-D1", "what": "a disc label", "paper": "A4",
   "places": [{"kind": "DiscLabel", "x": 40, "y": 30}]}]})";

// A picture's rectangle on its page in mm from the sheet's top-left corner.
QRectF fromCorner(const PdfProbe::Page &page, const PdfProbe::Image &image)
{
    const QRectF b = image.bounds();
    const double top = page.mediaBox.y() + page.mediaBox.height();
    return QRectF((b.left() - page.mediaBox.x()) / PointsPerMm, (top - b.bottom()) / PointsPerMm,
                  b.width() / PointsPerMm, b.height() / PointsPerMm);
}

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2) %3 x %4 mm").arg(r.x(), 0, 'f', 3).arg(r.y(), 0, 'f', 3)
        .arg(r.width(), 0, 'f', 3).arg(r.height(), 0, 'f', 3);
}

bool near(const QRectF &a, const QRectF &b)
{
    return qAbs(a.x() - b.x()) < ToleranceMm && qAbs(a.y() - b.y()) < ToleranceMm
           && qAbs(a.width() - b.width()) < ToleranceMm && qAbs(a.height() - b.height()) < ToleranceMm;
}

QRectF mm(const QRectF &twips)
{
    const double k = 25.4 / 1440.0;
    return QRectF(twips.x() * k, twips.y() * k, twips.width() * k, twips.height() * k);
}

} // namespace

class CaseStockCupsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/kovra-cases-XXXXXX")};
    QString m_picture;

    PdfProbe printed(bool queue, const QString &pdf) const
    {
        if (!queue)
            return PdfProbe::read(pdf);
        if (!m_cups->waitForJobs())
            return PdfProbe{{}, QStringLiteral("the queue did not finish")};
        return PdfProbe::read(m_cups->output(QStringLiteral("KovraA")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Print filters run as user lp and must reach the files.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // The user's own data folder, before the case data is first read.
        const QString data = m_dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/kovra2/cases")));
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        QFile stock(data + QStringLiteral("/kovra2/cases/test-stock.json"));
        QVERIFY(stock.open(QIODevice::WriteOnly));
        stock.write(TestStock);
        stock.close();
        QCOMPARE(Cases::userDirectory(), data + QStringLiteral("/kovra2/cases"));
        QVERIFY2(Cases::installed().problems().isEmpty(), qPrintable(Cases::installed().problems().value(0).text()));
        QVERIFY(Cases::installed().stock(QStringLiteral("KovraBooklets")));

        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 200));
        QPainter(&image).fillRect(QRect(0, 0, 150, 150), Qt::red);
        m_picture = m_dir.filePath(QStringLiteral("cover.jpg"));
        QVERIFY(image.save(m_picture, "jpg", 90));

        m_cups = std::make_unique<CupsServer>();
        QVERIFY(m_cups->start());
        App::setPath(m_dir.filePath(QStringLiteral("app"))); // kovra2.ini goes here
        QVERIFY(QDir().mkpath(App::Path()));
    }

    void cleanupTestCase()
    {
        App::setPath(QString());
        m_cups.reset();
    }

    void every_new_kind_prints_alone_at_its_size_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("queue");
        for (const CaseKind *kind : Cases::shipped().moreKinds()) {
            QTest::addRow("%s through --pdf", qPrintable(kind->key)) << kind->key << false;
            QTest::addRow("%s on a queue", qPrintable(kind->key)) << kind->key << true;
        }
    }

    void every_new_kind_prints_alone_at_its_size()
    {
        QFETCH(QString, key);
        QFETCH(bool, queue);
        const CaseKind *kind = Cases::installed().kind(key);
        QVERIFY(kind);
        const QString pdf = m_dir.filePath(QStringLiteral("kind.pdf"));
        QFile::remove(pdf);
        QFile::remove(m_cups->output(QStringLiteral("KovraA")));
        CommandLinePrint::Request request;
        request.caseKey = key;
        request.caseFile = m_picture;
        if (queue)
            request.printer = QStringLiteral("KovraA");
        else
            request.pdf = pdf;
        const CommandLinePrint::Outcome outcome = CommandLinePrint::run(request);
        QVERIFY2(outcome.status == CommandLinePrint::Done, qPrintable(outcome.message));

        const PdfProbe probe = printed(queue, pdf);
        QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
        QCOMPARE(probe.pages.size(), 1);
        QCOMPARE(probe.pages[0].images.size(), 1);
        const PdfProbe::Image &image = probe.pages[0].images[0];
        // Where the job put it: at the kind's true size, at the printable
        // area's corner, on the sheet turned as the kinds that print alone are.
        SystemPrinter printer;
        if (queue)
            printer.setDestination(QStringLiteral("KovraA"));
        else
            printer.setOutputFile(pdf);
        CoverPrintJob::Selection selection;
        selection.more = key;
        const SheetPlan plan = CoverPrintJob::plannedFor({}, selection, printer.capabilities(), CoverPrintJob::JobOptions{});
        QCOMPARE(plan.sheets.size(), 1);
        const PlannedSheet &sheet = plan.sheets[0];
        const QRectF rect = sheet.covers.value(0).rect;
        QVERIFY2(qAbs(rect.width() - kind->size.width()) < 1 && qAbs(rect.height() - kind->size.height()) < 1,
                 "the plan keeps the kind's size");
        ImageableArea area{};
        bool turned = false;
        if (queue) {
            // The queue's sheet stays upright; the page is turned onto it.
            area = imageableArea(m_cups->ppd(QStringLiteral("KovraA")), PaperSizes::name(sheet.paper));
            turned = sheet.orientation == 2;
        } else {
            // The file's page is the turned sheet itself, with the file's even border.
            const QRectF page = probe.pages[0].mediaBox;
            const QMarginsF m = CupsPrinterInfo::typicalMargins();
            const bool wide = sheet.orientation == 2;
            const double left = wide ? m.top() : m.left();
            const double top = wide ? m.left() : m.top();
            area = {page.left() + left, page.top(), page.right(), page.top() + page.height() - top};
        }
        const bool runsUp = (image.topRight() - image.topLeft()).y() > 0;
        const QPointF tl = toJobTwips(image.topLeft(), area, turned, runsUp);
        const QPointF tr = toJobTwips(image.topRight(), area, turned, runsUp);
        const QPointF bl = toJobTwips(image.bottomLeft(), area, turned, runsUp);
        const double tolerance = ToleranceMm / 25.4 * 1440;
        const QString where = QStringLiteral("top-left (%1, %2), right %3, bottom %4 twips; planned %5, %6, %7 x %8")
                                  .arg(tl.x()).arg(tl.y()).arg(tr.x()).arg(bl.y())
                                  .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        QVERIFY2(qAbs(tl.x() - rect.left()) < tolerance && qAbs(tl.y() - rect.top()) < tolerance, qPrintable(where));
        QVERIFY2(qAbs(tr.x() - rect.right()) < tolerance && qAbs(tr.y() - rect.top()) < tolerance, qPrintable(where));
        QVERIFY2(qAbs(bl.x() - rect.left()) < tolerance && qAbs(bl.y() - rect.bottom()) < tolerance, qPrintable(where));
        QVERIFY2(qAbs(kind->size.width() - rect.width()) < tolerance && qAbs(kind->size.height() - rect.height()) < tolerance,
                 qPrintable(where));
        if (kind->shape == CaseShape::Disc) {
            // Clipped to its circle: nothing shows past the disc's square.
            QVERIFY(image.clip);
            QVERIFY(image.bounds().adjusted(-0.01, -0.01, 0.01, 0.01).contains(*image.clip));
        }
    }

    void covers_on_stock_are_placed_from_the_sheets_corner_data()
    {
        QTest::addColumn<bool>("queue");
        QTest::addColumn<double>("rightMm");
        QTest::addColumn<double>("downMm");
        QTest::addColumn<double>("bleedMm");
        QTest::newRow("file") << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("file, aligned 2 mm right and 1.5 mm down") << false << 2.0 << 1.5 << 0.0;
        QTest::newRow("queue") << true << 0.0 << 0.0 << 0.0;
        QTest::newRow("queue, aligned 1 mm left and 0.5 mm up") << true << -1.0 << -0.5 << 0.0;
        QTest::newRow("file, 2 mm bleed") << false << 0.0 << 0.0 << 2.0;
        QTest::newRow("queue, 3 mm bleed, aligned") << true << 1.0 << 1.0 << 3.0;
    }

    void covers_on_stock_are_placed_from_the_sheets_corner()
    {
        QFETCH(bool, queue);
        QFETCH(double, rightMm);
        QFETCH(double, downMm);
        QFETCH(double, bleedMm);
        const QString pdf = m_dir.filePath(QStringLiteral("stock.pdf"));
        QFile::remove(pdf);
        QFile::remove(m_cups->output(QStringLiteral("KovraA")));

        CoverPrintJob::Selection selection;
        selection.ticked = {CoverKind::Front, CoverKind::Inside};
        for (CoverKind kind : selection.ticked)
            selection.pictures.insert(kind, LoadPicture(m_picture));
        SystemPrinter printer;
        if (queue)
            printer.setDestination(QStringLiteral("KovraA"));
        else
            printer.setOutputFile(pdf);
        const PrinterCapabilities caps = printer.capabilities();
        CoverPrintJob::JobOptions options;
        options.stock = QStringLiteral("KovraBooklets");
        options.bleedMm = bleedMm;
        const SheetPlan plan = CoverPrintJob::plannedFor(selection.ticked, selection, caps, options);
        QCOMPARE(plan.sheets.size(), 1);
        QVERIFY(plan.overhangs.isEmpty());
        PrintAlignment::Choice choice;
        choice.adjustment.rightMm = rightMm;
        choice.adjustment.downMm = downMm;
        choice.cutMarks = true;
        printer.setAdjustment(choice.adjustment);
        QVERIFY(CoverPrintJob::replay(plan, selection, printer, CoverPrintJob::OnFailure::Stop,
                                      [&](const PlannedSheet &sheet) { return PrintAlignment::marksFor(sheet, caps, choice); }));

        const PdfProbe probe = printed(queue, pdf);
        QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
        QCOMPARE(probe.pages.size(), 1);
        const PdfProbe::Page &page = probe.pages[0];
        QCOMPARE(page.images.size(), 2);
        // The stock's own places, from the corner, whatever the printer's border.
        const QSizeF booklet(4.75 * 25.4, 4.75 * 25.4);
        const QList<QRectF> cuts = {QRectF(QPointF(45, 20), booklet), QRectF(QPointF(45, 142.65), booklet)};
        const QPointF moved(rightMm, downMm);
        // The gap between the two is 2 mm: each bleeds at most half of it there.
        const double toNeighbour = std::min(bleedMm, 1.0);
        const QList<QMarginsF> bleeds = {QMarginsF(bleedMm, bleedMm, bleedMm, toNeighbour),
                                         QMarginsF(bleedMm, toNeighbour, bleedMm, bleedMm)};
        for (int i = 0; i < 2; ++i) {
            const QRectF want = (cuts[i] + bleeds[i]).translated(moved);
            const QRectF got = fromCorner(page, page.images[i]);
            QVERIFY2(near(got, want), qPrintable(QStringLiteral("cover %1 at %2, wanted %3").arg(i + 1).arg(describe(got), describe(want))));
        }
        // The cut marks stay on the true edges, moved with the covers, not on the bleed.
        const double top = page.mediaBox.y() + page.mediaBox.height();
        bool onLeftCut = false;
        bool onBleed = false;
        for (const PdfProbe::Stroke &s : page.strokes) {
            if (qAbs(s.line.x1() - s.line.x2()) > 0.001)
                continue;
            const double x = (s.line.x1() - page.mediaBox.x()) / PointsPerMm;
            const double y = (top - std::max(s.line.y1(), s.line.y2())) / PointsPerMm;
            if (y > 20 + downMm + 0.5 && y < 142.65 + booklet.height() + downMm - 0.5)
                continue; // a fold or cut mark inside the covers is not a mark of the left edge
            onLeftCut = onLeftCut || qAbs(x - (45 + rightMm)) < ToleranceMm;
            onBleed = onBleed || (bleedMm > 0 && qAbs(x - (45 + rightMm - bleedMm)) < ToleranceMm);
        }
        QVERIFY(onLeftCut);
        QVERIFY(!onBleed);
    }

    void a_disc_label_on_its_stock_is_a_circle_at_its_place()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("disc.pdf"));
        QFile::remove(pdf);
        CommandLinePrint::Request request;
        request.caseKey = QStringLiteral("DiscLabel");
        request.caseFile = m_picture;
        request.stock = QStringLiteral("KovraDisc");
        request.pdf = pdf;
        const CommandLinePrint::Outcome outcome = CommandLinePrint::run(request);
        QVERIFY2(outcome.status == CommandLinePrint::Done, qPrintable(outcome.message));
        const PdfProbe probe = PdfProbe::read(pdf);
        QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
        QCOMPARE(probe.pages.size(), 1);
        QCOMPARE(probe.pages[0].images.size(), 1);
        const QRectF got = fromCorner(probe.pages[0], probe.pages[0].images[0]);
        QVERIFY2(near(got, QRectF(40, 30, 120, 120)), qPrintable(describe(got)));
        QVERIFY(probe.pages[0].images[0].clip);
    }

    void the_window_prints_the_chosen_case_on_the_chosen_stock()
    {
        QFile::remove(m_cups->output(QStringLiteral("KovraA")));
        auto s = PrintingWindow::open();
        frmcovercreator &w = *s->form;
        // File > Paper > Label Stock: plain paper first, then each stock by brand and part.
        QAction *none = w.findChild<QAction *>(QStringLiteral("StockNone"));
        QAction *disc = w.findChild<QAction *>(QStringLiteral("Stock_KovraDisc"));
        QVERIFY(none && disc);
        QVERIFY(none->isChecked());
        QCOMPARE(disc->text(), QStringLiteral("T-D1 (a disc label)"));
        auto *brand = w.findChild<QMenu *>(QStringLiteral("StockBrand_Testbrand"));
        QVERIFY(brand && brand->actions().contains(disc));
        QAction *bleed = w.findChild<QAction *>(QStringLiteral("Bleed"));
        QVERIFY(bleed && bleed->isCheckable() && !bleed->isChecked());
        disc->trigger();
        QCOMPARE(PrintSettings().stock(), QStringLiteral("KovraDisc"));

        // A 300-pixel picture on the More tab's disc label, ticked and printed.
        QImage small(300, 300, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        const QString file = m_dir.filePath(QStringLiteral("label.png"));
        QVERIFY(small.save(file));
        MoreTab *more = w.moreTab();
        more->cboCase()->setCurrentIndex(more->cboCase()->findData(QStringLiteral("DiscLabel")));
        w.coverSet().putMorePicture(QStringLiteral("DiscLabel"), LoadPicture(file), file);
        more->chkMore()->setValue(1);
        QVERIFY(w.cmdPrint()->isEnabled());
        w.cmdPrint()->click();
        QVERIFY(!s->boxes.shown.isEmpty());
        QVERIFY2(s->boxes.shown.last().text.contains(QStringLiteral("The Disc label cover prints at 64 dpi: it will look soft.")),
                 qPrintable(s->boxes.shown.last().text));
        QVERIFY(m_cups->waitForJobs());
        const PdfProbe probe = PdfProbe::read(m_cups->output(QStringLiteral("KovraA")));
        QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
        QCOMPARE(probe.pages.size(), 1);
        QCOMPARE(probe.pages[0].images.size(), 1);
        const QRectF got = fromCorner(probe.pages[0], probe.pages[0].images[0]);
        QVERIFY2(near(got, QRectF(40, 30, 120, 120)), qPrintable(describe(got)));
        // Round: clipped to the disc.
        QVERIFY(probe.pages[0].images[0].clip);

        none->trigger();
        QCOMPARE(PrintSettings().stock(), QString());
    }

    void a_disc_label_on_a_disc_tray_asks_for_the_tray_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("tray");
        QTest::newRow("on the tray") << "" << true;
        QTest::newRow("on a sheet of labels: the paper") << "KovraDisc" << false;
    }

    void a_disc_label_on_a_disc_tray_asks_for_the_tray()
    {
        QFETCH(QString, stock);
        QFETCH(bool, tray);
        // The generic PDF driver with a disc tray among its paper sources.
        if (!CupsPrinterInfo::read(QStringLiteral("KovraTray")).discTray) {
            QFile generic(QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"));
            QVERIFY(generic.open(QIODevice::ReadOnly));
            const QString ppd = m_cups->dir() + QStringLiteral("/tray.ppd");
            QFile file(ppd);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(generic.readAll());
            file.write("*OpenUI *InputSlot/Media Source: PickOne\n*OrderDependency: 10 AnySetup *InputSlot\n"
                       "*DefaultInputSlot: Auto\n*InputSlot Auto/Automatic: \"\"\n*InputSlot Disc/Disc Tray: \"\"\n"
                       "*CloseUI: *InputSlot\n");
            file.close();
            int exitCode = -1;
            CupsServer::run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), QStringLiteral("KovraTray"), QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("file://") + m_cups->output(QStringLiteral("KovraTray")), QStringLiteral("-P"), ppd},
                            &exitCode);
            QCOMPARE(exitCode, 0);
        }
        const PrinterCapabilities caps = CupsPrinterInfo::read(QStringLiteral("KovraTray"));
        QVERIFY(caps.discTray);
        QCOMPARE(caps.discAttribute, QStringLiteral("media-source"));

        CommandLinePrint::Request request;
        request.caseKey = QStringLiteral("DiscLabel");
        request.caseFile = m_picture;
        request.printer = QStringLiteral("KovraTray");
        request.stock = stock;
        const CommandLinePrint::Outcome outcome = CommandLinePrint::run(request);
        QVERIFY2(outcome.status == CommandLinePrint::Done, qPrintable(outcome.message));
        QVERIFY(m_cups->waitForJobs());
        const QByteArray job = m_cups->lastJobAttributes();
        const QByteArray asked = QByteArray("media-source") + char(0) + char(caps.discKeyword.size()) + caps.discKeyword.toUtf8();
        QCOMPARE(job.contains(asked), tray);
    }

    void the_command_line_refuses_what_it_cannot_print_data()
    {
        QTest::addColumn<QString>("caseKey");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("a kind of the eight") << "DVD" << "" << int(CommandLinePrint::Usage)
                                             << "--case takes one of SlimCD or DiscLabel, not 'DVD'.";
        QTest::newRow("an unknown stock") << "SlimCD" << "Nope" << int(CommandLinePrint::Usage)
                                          << "there is no label stock 'Nope'.";
        QTest::newRow("a stock without its place") << "SlimCD" << "KovraDisc" << int(CommandLinePrint::Failed)
                                                   << "the label stock has no place for the Slim CD case cover.";
    }

    void the_command_line_refuses_what_it_cannot_print()
    {
        QFETCH(QString, caseKey);
        QFETCH(QString, stock);
        QFETCH(int, status);
        QFETCH(QString, message);
        CommandLinePrint::Request request;
        request.caseKey = caseKey;
        request.caseFile = m_picture;
        request.stock = stock;
        request.pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
        const CommandLinePrint::Outcome outcome = CommandLinePrint::run(request);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.status, status);
    }

    void a_small_picture_is_named_as_soft()
    {
        QImage small(300, 300, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        const QString file = m_dir.filePath(QStringLiteral("small.png"));
        QVERIFY(small.save(file));
        CommandLinePrint::Request request;
        request.caseKey = QStringLiteral("SlimCD");
        request.caseFile = file;
        request.pdf = m_dir.filePath(QStringLiteral("soft.pdf"));
        const CommandLinePrint::Outcome outcome = CommandLinePrint::run(request);
        QCOMPARE(outcome.status, int(CommandLinePrint::Done));
        // 300 pixels over 120 mm.
        QCOMPARE(outcome.soft, QStringList{QStringLiteral("The Slim CD case cover prints at 64 dpi: it will look soft.")});
    }
};

QTEST_MAIN(CaseStockCupsTest)
#include "CaseStockCupsTest.moc"
