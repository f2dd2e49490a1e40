// End to end: a printer's alignment and the cut marks, printed by the real
// main window through a private CUPS server onto file-backed PDF queues,
// and the alignment page printed from its dialog; the PDFs are measured.
#include "TickCovers.h"
#include "AlignmentPage.h"
#include "AlignmentSettings.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "CupsPrinterInfo.h"
#include "CupsServer.h"
#include "CutMarks.h"
#include "ImageControl.h"
#include "MainWindowHooks.h"
#include "PdfProbe.h"
#include "PrintingWindow.h"
#include "SheetMeasure.h"
#include "PictureLoader.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "SettingsLocation.h"
#include "SheetPlan.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

struct Placed
{
    CoverKind kind;
    QRectF rect; // twips from the printable area's top-left
};
using Layout = QList<QList<Placed>>; // per page

using Margins = ImageableArea;

constexpr double TwipsPerMm = 1440.0 / 25.4;
constexpr double Tolerance = 0.01 * TwipsPerMm; // 0.01 mm

bool near(QPointF a, QPointF b, double tolerance) { return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance; }

// Whether a measured line is the wanted one, either way round.
bool sameLine(const QLineF &got, const QLineF &want, double tolerance)
{
    return (near(got.p1(), want.p1(), tolerance) && near(got.p2(), want.p2(), tolerance))
           || (near(got.p1(), want.p2(), tolerance) && near(got.p2(), want.p1(), tolerance));
}

QString describe(const QLineF &l, double unit)
{
    return QStringLiteral("(%1, %2)-(%3, %4)").arg(l.x1() / unit, 0, 'f', 3).arg(l.y1() / unit, 0, 'f', 3)
        .arg(l.x2() / unit, 0, 'f', 3).arg(l.y2() / unit, 0, 'f', 3);
}

} // namespace

class AlignmentCupsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_pictures;
    QTemporaryDir m_config;
    QMap<CoverKind, QString> m_files;

    using Session = PrintingWindow;

    std::unique_ptr<Session> openMainWindow()
    {
        auto s = PrintingWindow::open();
        s->form->Form_Load();
        return s;
    }

    void makeDefault(const QString &queue)
    {
        int exitCode = -1;
        CupsServer::run(QStringLiteral("lpoptions"), {QStringLiteral("-d"), queue}, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(m_cups->userDefault(), queue);
    }

    // Prints the kinds on the queue as a user does, and reads what CUPS wrote.
    PdfProbe print(const QString &queue, const QList<CoverKind> &kinds, QStringList *messages = nullptr)
    {
        m_cups->clearOutputs();
        makeDefault(queue);
        auto s = openMainWindow();
        for (CoverKind k : kinds)
            s->form->coverSet().setPicture(k, LoadPicture(m_files[k]));
        tickCovers(*s->form, kinds);
        s->form->cmdPrint()->click();
        if (messages)
            for (const auto &b : s->boxes.shown)
                messages->append(b.text);
        if (!m_cups->waitForJobs())
            return PdfProbe{{}, QStringLiteral("the job did not finish")};
        return PdfProbe::read(m_cups->output(queue));
    }

    // Checks each picture's corners against the layout, and gives the
    // measured covers (job twips) and which way each page's pictures run.
    void checkPictures(const PdfProbe &pdf, const Layout &layout, const QString &paper, bool landscape,
                       QList<QList<QRectF>> &measured, QList<bool> &runsUp, const QString &queue)
    {
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), layout.size());
        const Margins m = imageableArea(m_cups->ppd(queue), paper);
        for (int page = 0; page < layout.size(); ++page) {
            const PdfProbe::Page &p = pdf.pages[page];
            QCOMPARE(p.images.size(), layout[page].size());
            QList<QRectF> rects;
            bool up = false;
            for (int i = 0; i < layout[page].size(); ++i) {
                const PdfProbe::Image &image = p.images[i];
                up = (image.topRight() - image.topLeft()).y() > 0;
                const QPointF tl = toJobTwips(image.topLeft(), m, landscape, up);
                const QPointF tr = toJobTwips(image.topRight(), m, landscape, up);
                const QPointF bl = toJobTwips(image.bottomLeft(), m, landscape, up);
                const QRectF want = layout[page][i].rect;
                const QString where = QStringLiteral("%1 page %2 picture %3: top-left (%4, %5) mm, right %6 mm, bottom %7 mm")
                                          .arg(queue).arg(page + 1).arg(i + 1).arg(tl.x() / TwipsPerMm).arg(tl.y() / TwipsPerMm)
                                          .arg(tr.x() / TwipsPerMm).arg(bl.y() / TwipsPerMm);
                QVERIFY2(near(tl, want.topLeft(), Tolerance), qPrintable(where));
                QVERIFY2(near(tr, want.topRight(), Tolerance), qPrintable(where));
                QVERIFY2(near(bl, want.bottomLeft(), Tolerance), qPrintable(where));
                rects.append(QRectF(tl, QPointF(tr.x(), bl.y())));
            }
            measured.append(rects);
            runsUp.append(up);
        }
    }

    static Layout moved(const Layout &layout, const PrinterAdjustment &a)
    {
        Layout out = layout;
        for (auto &page : out)
            for (Placed &p : page)
                p.rect = QRectF(p.rect.x() * a.scaleXPercent / 100 + a.rightMm * TwipsPerMm,
                                p.rect.y() * a.scaleYPercent / 100 + a.downMm * TwipsPerMm,
                                p.rect.width() * a.scaleXPercent / 100, p.rect.height() * a.scaleYPercent / 100);
        return out;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        SettingsLocation::setFolderWritableForTests([](const QString &) { return false; });
        m_cups = std::make_unique<CupsServer>();
        QVERIFY(m_cups->start());
        for (CoverKind k : CoverCatalogue::kinds()) {
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(QColor(40 + 25 * CoverCatalogue::index(k), 120, 200));
            QPainter(&image).fillRect(QRect(0, 0, 100, 75), Qt::blue);
            m_files[k] = m_pictures.filePath(QStringLiteral("%1.jpg").arg(CoverCatalogue::index(k)));
            QVERIFY(image.save(m_files[k]));
        }
    }

    void cleanupTestCase()
    {
        m_cups.reset();
        SettingsLocation::setFolderWritableForTests({});
    }

    void covers_and_marks_follow_their_printers_alignment_data()
    {
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Layout>("marked"); // with Cut Marks on: moved in 6 mm (340.157 twips) where there is room
        QTest::addColumn<QString>("unmarked"); // the confirmation's line about marks without room
        using K = CoverKind;
        constexpr double In = 6 * TwipsPerMm;
        QTest::newRow("three inserts") << QList<K>{K::Front, K::Inside, K::Back} << "Letter" << false
                                       << Layout{{{K::Front, {0, 0, 6840, 6840}}, {K::Inside, {0, 7563, 6840, 6840}}},
                                                 {{K::Back, {0, 0, 8496, 6696}}}}
                                       << Layout{{{K::Front, {In, In, 6840, 6840}}, {K::Inside, {In, 7563, 6840, 6840}}},
                                                 {{K::Back, {In, In, 8496, 6696}}}}
                                       << QStringLiteral("No room for cut marks at the bottom of the Inside cover.");
        QTest::newRow("front and back") << QList<K>{K::Front, K::Back} << "Letter" << false
                                        << Layout{{{K::Front, {0, 0, 6840, 6840}}, {K::Back, {0, 7563, 8496, 6696}}}}
                                        << Layout{{{K::Front, {In, In, 6840, 6840}}, {K::Back, {In, 7563, 8496, 6696}}}}
                                        // 2.5 mm below the Back insert: after the 1 mm gap, too little for a 2 mm mark.
                                        << QStringLiteral("No room for cut marks at the bottom of the Back cover.");
        QTest::newRow("dvd") << QList<K>{K::DVD} << "Legal" << true << Layout{{{K::DVD, {0, 0, 15390, 10260}}}}
                             << Layout{{{K::DVD, {In, In, 15390, 10260}}}} << QString();
        QTest::newRow("mini cd") << QList<K>{K::Mini} << "Letter" << true << Layout{{{K::Mini, {0, 0, 4680, 4968}}}}
                                 << Layout{{{K::Mini, {In, In, 4680, 4968}}}} << QString();
        QTest::newRow("psp") << QList<K>{K::PSP} << "Letter" << true << Layout{{{K::PSP, {0, 0, 11880, 9540}}}}
                             << Layout{{{K::PSP, {In, In, 11880, 9540}}}} << QString();
        QTest::newRow("ds") << QList<K>{K::DS} << "Legal" << true << Layout{{{K::DS, {0, 0, 15652.8, 6580.8}}}}
                            << Layout{{{K::DS, {In, In, 15652.8, 6580.8}}}} << QString();
        QTest::newRow("slim") << QList<K>{K::SLIM} << "Legal" << true << Layout{{{K::SLIM, {0, 0, 15030, 10260}}}}
                              << Layout{{{K::SLIM, {In, In, 15030, 10260}}}} << QString();
    }

    void covers_and_marks_follow_their_printers_alignment()
    {
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(QString, paper);
        QFETCH(bool, landscape);
        QFETCH(Layout, layout);
        QFETCH(Layout, marked);
        QFETCH(QString, unmarked);
        const QString a = QStringLiteral("KovraA");
        const QString b = QStringLiteral("KovraB");

        // An offset on one queue, none on the other: each picture moves by
        // exactly the offset on the first, and not at all on the second.
        const PrinterAdjustment offset{1.5, -2.0, 100, 100};
        QVERIFY(AlignmentSettings::setAdjustmentFor(a, offset));
        QVERIFY(AlignmentSettings::setAdjustmentFor(b, {}));
        QVERIFY(AlignmentSettings::setCutMarks(false));
        QList<QList<QRectF>> measured;
        QList<bool> runsUp;
        QStringList messages;
        PdfProbe pdf = print(a, ticked, &messages);
        checkPictures(pdf, moved(layout, offset), paper, landscape, measured, runsUp, a);
        if (QTest::currentTestFailed())
            return;
        for (const PdfProbe::Page &p : pdf.pages)
            QVERIFY2(p.strokes.isEmpty(), "no marks unless they are asked for");
        // Moved up 2 mm from the top of the printable area: the confirmation says so.
        QVERIFY2(messages.last().contains(QStringLiteral("2.0 mm at the top")), qPrintable(messages.join(QLatin1Char('|'))));

        measured.clear();
        runsUp.clear();
        messages.clear();
        pdf = print(b, ticked, &messages);
        checkPictures(pdf, layout, paper, landscape, measured, runsUp, b);
        QVERIFY(!messages.last().contains(QStringLiteral("will not print")));
        if (QTest::currentTestFailed())
            return;

        // A scale correction: size and place follow; the marks are where
        // the plan puts them, moved with the covers, and never over one.
        // With the marks, the covers come in from the printable edges for them.
        const PrinterAdjustment scale{0, 0, 100.5, 99.5};
        QVERIFY(AlignmentSettings::setAdjustmentFor(a, scale));
        QVERIFY(AlignmentSettings::setCutMarks(true));
        measured.clear();
        runsUp.clear();
        messages.clear();
        pdf = print(a, ticked, &messages);
        checkPictures(pdf, moved(marked, scale), paper, landscape, measured, runsUp, a);
        if (QTest::currentTestFailed())
            return;
        if (unmarked.isEmpty())
            QVERIFY2(!messages.last().contains(QStringLiteral("cut marks")), qPrintable(messages.last()));
        else
            QVERIFY2(messages.last().endsWith(QLatin1Char('\n') + unmarked), qPrintable(messages.last()));

        const PrinterCapabilities caps = CupsPrinterInfo::read(a);
        SheetPlan plan = SheetPlanner::plan(ticked, PaperPolicy::Automatic, caps);
        SheetPlanner::makeRoomForMarks(plan, caps);
        QCOMPARE(plan.sheets.size(), pdf.pages.size());
        const Margins m = imageableArea(m_cups->ppd(a), paper);
        for (int page = 0; page < pdf.pages.size(); ++page) {
            const PlannedSheet &sheet = plan.sheets[page];
            const QList<QLineF> planned = CutMarks::forSheet(sheet, SheetPlanner::printableSize(sheet.paper, sheet.orientation, caps));
            QVERIFY(!planned.isEmpty());
            QList<QLineF> found;
            for (const PdfProbe::Stroke &s : pdf.pages[page].strokes) {
                QVERIFY2(std::abs(s.width - 0.25) < 0.01, qPrintable(QString::number(s.width)));
                found.append(QLineF(toJobTwips(s.line.p1(), m, landscape, runsUp[page]),
                                    toJobTwips(s.line.p2(), m, landscape, runsUp[page])));
            }
            QCOMPARE(found.size(), planned.size());
            for (const QLineF &want : planned) {
                const QLineF there = scale.apply(want);
                bool seen = false;
                for (const QLineF &got : found)
                    seen = seen || sameLine(got, there, Tolerance);
                QVERIFY2(seen, qPrintable(QStringLiteral("page %1: no mark at %2 mm").arg(page + 1).arg(describe(there, TwipsPerMm))));
            }
            for (const QLineF &got : found)
                for (const QRectF &cover : measured[page])
                    for (int i = 0; i <= 10; ++i) {
                        const QPointF p = got.pointAt(i / 10.0);
                        QVERIFY2(!(p.x() > cover.left() && p.x() < cover.right() && p.y() > cover.top() && p.y() < cover.bottom()),
                                 qPrintable(describe(got, TwipsPerMm)));
                    }
        }
        QVERIFY(AlignmentSettings::setCutMarks(false));
    }

    void the_alignment_page_is_measured_in_its_pdf()
    {
        const QString queue = QStringLiteral("KovraB");
        m_cups->clearOutputs();
        makeDefault(queue);
        QVERIFY(AlignmentSettings::setAdjustmentFor(queue, {3, 3, 102, 102})); // never applied to the page itself
        auto s = openMainWindow();
        QMenu *file = s->form->menuBar()->findChild<QMenu *>(QStringLiteral("FileMenu"));
        QVERIFY(file);
        QAction *item = file->findChild<QAction *>(QStringLiteral("PrinterAlignment"));
        QVERIFY(item);

        bool seen = false;
        QTimer::singleShot(0, s->form.get(), [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            dialog->findChild<QPushButton *>(QStringLiteral("cmdPrintAlignmentPage"))->click();
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("txtOffsetRight"))->setValue(-0.5);
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("txtOffsetDown"))->setValue(1.5);
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("txtScaleX"))->setValue(100.2);
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("txtScaleY"))->setValue(99.8);
            dialog->accept();
        });
        item->trigger();
        QVERIFY(seen);
        QVERIFY(s->boxes.shown.isEmpty());
        QCOMPARE(AlignmentSettings::adjustmentFor(queue), (PrinterAdjustment{-0.5, 1.5, 100.2, 99.8}));
        QVERIFY(m_cups->waitForJobs());

        const PdfProbe pdf = PdfProbe::read(m_cups->output(queue));
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pages.size(), 1);
        const PdfProbe::Page &page = pdf.pages[0];
        QCOMPARE(page.rotate % 360, 0);
        const QString paper = page.mediaBox.height() > 800 ? QStringLiteral("Legal") : QStringLiteral("Letter");
        QCOMPARE(page.mediaBox.size(), paper == QLatin1String("Legal") ? QSizeF(612, 1008) : QSizeF(612, 792));
        const Margins m = imageableArea(m_cups->ppd(queue), paper);

        // Millimetres from the printable area's top-left, y down.
        constexpr double PtPerMm = 72.0 / 25.4;
        QList<QLineF> lines;
        for (const PdfProbe::Stroke &st : page.strokes)
            lines.append(QLineF((st.line.x1() - m.llx) / PtPerMm, (m.ury - st.line.y1()) / PtPerMm,
                                (st.line.x2() - m.llx) / PtPerMm, (m.ury - st.line.y2()) / PtPerMm));
        const auto expect = [&](const QLineF &want, const char *what) {
            for (const QLineF &got : lines)
                if (sameLine(got, want, 0.01))
                    return true;
            qWarning("%s: no line at %s mm (printable %.3f x %.3f mm)", what, qPrintable(describe(want, 1)),
                     (m.urx - m.llx) / PtPerMm, (m.ury - m.lly) / PtPerMm);
            for (const QLineF &got : lines)
                if (std::abs(got.x1() - want.x1()) < 0.5 && std::abs(got.y1() - want.y1()) < 0.5)
                    qWarning("  near: %s", qPrintable(describe(got, 1)));
            return false;
        };

        // The cross, and the rulers from it in whole millimetres.
        QVERIFY(expect(QLineF(2, 10, 18, 10), "cross"));
        QVERIFY(expect(QLineF(10, 2, 10, 18), "cross"));
        const double widthMm = (m.urx - m.llx) / PtPerMm;
        const double heightMm = (m.ury - m.lly) / PtPerMm;
        const int across = int(std::floor(std::min(190.0, widthMm - 18) + 1e-6));
        const int down = int(std::floor(std::min(250.0, heightMm - 18) + 1e-6));
        QVERIFY(across >= 150 && down >= 200);
        QVERIFY(expect(QLineF(10, 10, 10 + across, 10), "ruler across"));
        QVERIFY(expect(QLineF(10, 10, 10, 10 + down), "ruler down"));
        for (int i = 1; i <= std::max(across, down); ++i) {
            const double tick = i % 10 == 0 ? 4 : i % 5 == 0 ? 2.5 : 1.5;
            if (i <= across)
                QVERIFY(expect(QLineF(10 + i, 10, 10 + i, 10 + tick), "tick across"));
            if (i <= down)
                QVERIFY(expect(QLineF(10, 10 + i, 10 + tick, 10 + i), "tick down"));
        }

        // The 100 mm square.
        QVERIFY(expect(QLineF(25, 25, 125, 25), "square"));
        QVERIFY(expect(QLineF(125, 25, 125, 125), "square"));
        QVERIFY(expect(QLineF(125, 125, 25, 125), "square"));
        QVERIFY(expect(QLineF(25, 125, 25, 25), "square"));

        // The reading scales, about the paper's true centre: the mark for an
        // offset d lies d mm right of (below) the centre.
        const double centreX = page.mediaBox.width() / 2 / PtPerMm - m.llx / PtPerMm;
        const double centreY = (m.ury - page.mediaBox.height() / 2) / PtPerMm;
        for (int k = -10; k <= 10; ++k) {
            const double d = k * 0.5;
            const double length = k % 2 == 0 ? 4 : 2.5;
            QVERIFY(expect(QLineF(centreX + d, 135, centreX + d, 135 + length), "horizontal reading mark"));
            QVERIFY(expect(QLineF(140, centreY + d, 140 + length, centreY + d), "vertical reading mark"));
        }
        // Nothing else is drawn as lines.
        QCOMPARE(lines.size(), 2 + 2 + across + down + 4 + 2 * 21);
    }
};

QTEST_MAIN(AlignmentCupsTest)
#include "AlignmentCupsTest.moc"
