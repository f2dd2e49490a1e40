// Printer alignment and cut marks without a print system: what is kept in
// kovra2.ini, where the marks of each sheet go, what the confirmation says,
// and the dialog and menu items as a user meets them.
#include "AlignmentPage.h"
#include "AlignmentSettings.h"
#include "CutMarks.h"
#include "MainWindowHooks.h"
#include "PrintAlignment.h"
#include "PrinterAlignmentDialog.h"
#include "PrivateProfile.h"
#include "RecordingMsgBox.h"
#include "RecordingPrinter.h"
#include "SettingsLocation.h"
#include "SheetPainter.h"
#include "SheetPlan.h"
#include "frmcovercreator.h"

#include <QAccessible>
#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr double TwipsPerMm = 1440.0 / 25.4;

// A printer like the generic PDF driver: 0.25 in left and right, 0.5 in top and bottom.
PrinterCapabilities genericPrinter()
{
    PrinterCapabilities caps;
    caps.name = QStringLiteral("Office");
    const QMarginsF m(18, 36, 18, 36);
    caps.papers = {{1, m}, {5, m}};
    caps.defaultPaper = 1;
    return caps;
}

bool strictlyInside(QPointF p, const QRectF &r)
{
    return p.x() > r.left() + 1e-6 && p.x() < r.right() - 1e-6 && p.y() > r.top() + 1e-6 && p.y() < r.bottom() - 1e-6;
}

} // namespace

Q_DECLARE_METATYPE(PrinterAdjustment)

class AlignmentTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    RecordingMsgBox m_boxes;

    QString ini() const { return SettingsLocation::userFile(); }

    void writeIni(const QByteArray &text)
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // The user's own file in a temporary folder, never the one beside the program.
        SettingsLocation::setFolderWritableForTests([](const QString &) { return false; });
        MsgBox::setPresenter(&m_boxes);
    }

    void init()
    {
        QFile::remove(ini());
        SettingsLocation::writePath(); // the folder exists
        m_boxes.shown.clear();
    }

    void cleanupTestCase()
    {
        MsgBox::setPresenter(nullptr);
        SettingsLocation::setFolderWritableForTests({});
    }

    void printer_names_of_any_character_are_kept_safely_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("KovraA");
        QTest::newRow("blanks, leading too") << QStringLiteral("  Office Laser ");
        QTest::newRow("profile syntax") << QStringLiteral("a=b [MAIN] ;c");
        QTest::newRow("line breaks") << QStringLiteral("first\r\nTab=8\nsecond");
        QTest::newRow("percent signs") << QStringLiteral("100%25 sure");
        QTest::newRow("not ascii") << QStringLiteral("Drucker B\u00fcro \u5370\u5237");
        QTest::newRow("dots, dashes, underscores") << QStringLiteral("hp.lj-4_x");
    }

    void printer_names_of_any_character_are_kept_safely()
    {
        QFETCH(QString, name);
        writeIni("[MAIN]\r\nTab=3\r\nFront=1\r\n");

        const QString key = AlignmentSettings::encodeName(name);
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9._%-]+$")).match(key).hasMatch(), qPrintable(key));
        QCOMPARE(AlignmentSettings::decodeName(key), name);

        const PrinterAdjustment a{1.5, -2.0, 100.5, 99.5};
        QVERIFY(AlignmentSettings::setAdjustmentFor(name, a));
        QCOMPARE(AlignmentSettings::adjustmentFor(name), a);

        // Nothing of the name reached the file unencoded, and MAIN is as it was.
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.mid(0, 3), (QList<QByteArray>{"[MAIN]\r", "Tab=3\r", "Front=1\r"}));
        for (const QByteArray &line : lines) {
            const QByteArray l = line.trimmed();
            QVERIFY2(l.isEmpty() || l == "[MAIN]" || l == "[PrinterAlignment]"
                         || QRegularExpression(QStringLiteral("^[A-Za-z0-9._%-]+=[-0-9.]+$")).match(QString::fromLatin1(l)).hasMatch(),
                     l.constData());
        }
    }

    void decoding_refuses_what_encoding_never_writes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("cut escape") << QStringLiteral("abc%4");
        QTest::newRow("not hex") << QStringLiteral("a%G1");
        QTest::newRow("signed hex") << QStringLiteral("a%+1");
        QTest::newRow("raw blank") << QStringLiteral("a b");
    }

    void decoding_refuses_what_encoding_never_writes()
    {
        QFETCH(QString, text);
        QVERIFY(AlignmentSettings::decodeName(text).isNull());
    }

    void two_printers_keep_their_own_alignment_across_a_restart()
    {
        const PrinterAdjustment a{1.5, -2.0, 100.5, 99.5};
        const PrinterAdjustment b{-0.3, 7.1, 97.0, 103.0};
        QVERIFY(AlignmentSettings::setAdjustmentFor(QStringLiteral("KovraA"), a));
        QVERIFY(AlignmentSettings::setAdjustmentFor(QStringLiteral("KovraB"), b));
        QVERIFY(AlignmentSettings::setCutMarks(true));
        // Read from the file as a new run reads it: nothing is held in memory.
        QString buffer(32, QLatin1Char(' '));
        const int n = Profile::GetPrivateProfileString(QStringLiteral("PrinterAlignment"), QStringLiteral("KovraA.Down"),
                                                       QString(), buffer, 32, ini());
        QCOMPARE(buffer.left(n), QStringLiteral("-2.0"));
        QCOMPARE(AlignmentSettings::adjustmentFor(QStringLiteral("KovraA")), a);
        QCOMPARE(AlignmentSettings::adjustmentFor(QStringLiteral("KovraB")), b);
        QCOMPARE(AlignmentSettings::adjustmentFor(QStringLiteral("Another")), PrinterAdjustment{});
        QVERIFY(AlignmentSettings::cutMarks());
        QVERIFY(AlignmentSettings::setCutMarks(false));
        QVERIFY(!AlignmentSettings::cutMarks());
        QCOMPARE(AlignmentSettings::adjustmentFor(QStringLiteral("KovraA")), a);
    }

    void hand_edited_values_out_of_range_or_not_numbers_read_as_defaults_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("scale");
        QTest::newRow("text") << QByteArray("left a bit") << 0.0 << 100.0;
        QTest::newRow("empty") << QByteArray("") << 0.0 << 100.0;
        QTest::newRow("comma decimal") << QByteArray("1,5") << 0.0 << 100.0;
        QTest::newRow("not a number") << QByteArray("nan") << 0.0 << 100.0;
        QTest::newRow("infinite") << QByteArray("inf") << 0.0 << 100.0;
        QTest::newRow("past the offset's end") << QByteArray("10.1") << 0.0 << 100.0;
        QTest::newRow("past the offset's other end") << QByteArray("-10.5") << 0.0 << 100.0;
        QTest::newRow("the offset's end") << QByteArray("-10.0") << -10.0 << 100.0;
        QTest::newRow("below the scales") << QByteArray("96.99") << 0.0 << 100.0;
        QTest::newRow("the scales' ends") << QByteArray("103") << 0.0 << 103.0;
        QTest::newRow("blanks around a number") << QByteArray(" 2.5 ") << 2.5 << 100.0;
    }

    void hand_edited_values_out_of_range_or_not_numbers_read_as_defaults()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, offset);
        QFETCH(double, scale);
        writeIni("[MAIN]\nTab=1\n[PrinterAlignment]\nKovraA.Right=" + value + "\nKovraA.Down=1.5\nKovraA.ScaleX=" + value
                 + "\nKovraA.ScaleY=101.25\nCutMarks=" + value + "\n");
        const PrinterAdjustment a = AlignmentSettings::adjustmentFor(QStringLiteral("KovraA"));
        QCOMPARE(a.rightMm, offset);
        QCOMPARE(a.scaleXPercent, scale);
        // The good values beside the bad ones still count.
        QCOMPARE(a.downMm, 1.5);
        QCOMPARE(a.scaleYPercent, 101.25);
        QVERIFY(!AlignmentSettings::cutMarks());
    }

    void marks_lie_outside_every_cover_and_inside_the_printable_area_data()
    {
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<QList<double>>("foldsMm"); // from the folded cover's left edge
        using K = CoverKind;
        QTest::newRow("front") << QList<K>{K::Front} << QList<double>{};
        QTest::newRow("three inserts") << QList<K>{K::Front, K::Inside, K::Back} << QList<double>{6.5, 143.36};
        QTest::newRow("front and back") << QList<K>{K::Front, K::Back} << QList<double>{6.5, 143.36};
        QTest::newRow("dvd") << QList<K>{K::DVD} << QList<double>{128.73, 142.73};
        QTest::newRow("mini cd") << QList<K>{K::Mini} << QList<double>{};
        QTest::newRow("psp") << QList<K>{K::PSP} << QList<double>{97.775, 111.775};
        QTest::newRow("ds") << QList<K>{K::DS} << QList<double>{};
        QTest::newRow("slim") << QList<K>{K::SLIM} << QList<double>{129.055, 136.055};
    }

    void marks_lie_outside_every_cover_and_inside_the_printable_area()
    {
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(QList<double>, foldsMm);
        const PrinterCapabilities caps = genericPrinter();
        const SheetPlan plan = SheetPlanner::plan(ticked, PaperPolicy::Automatic, caps);
        QVERIFY(!plan.sheets.isEmpty());
        QList<double> foldsFound;
        for (const PlannedSheet &sheet : plan.sheets) {
            const QSizeF area = SheetPlanner::printableSize(sheet.paper, sheet.orientation, caps);
            const QList<QLineF> marks = CutMarks::forSheet(sheet, area);
            QVERIFY(!marks.isEmpty());
            for (const QLineF &m : marks) {
                const QString what = QStringLiteral("mark (%1, %2)-(%3, %4) mm").arg(m.x1() / TwipsPerMm).arg(m.y1() / TwipsPerMm)
                                         .arg(m.x2() / TwipsPerMm).arg(m.y2() / TwipsPerMm);
                QVERIFY2(m.dx() == 0 || m.dy() == 0, qPrintable(what));
                QVERIFY2(m.length() >= 2 * TwipsPerMm - 1e-6 && m.length() <= 5 * TwipsPerMm + 1e-6, qPrintable(what));
                for (const QPointF p : {m.p1(), m.p2()})
                    QVERIFY2(p.x() >= -1e-6 && p.y() >= -1e-6 && p.x() <= area.width() + 1e-6 && p.y() <= area.height() + 1e-6,
                             qPrintable(what));
                // Not over any cover: no point of it inside one, nor closer than 0.5 mm.
                for (const PlannedCover &c : sheet.covers) {
                    const QRectF near = c.rect.adjusted(-0.5 * TwipsPerMm + 1e-6, -0.5 * TwipsPerMm + 1e-6,
                                                        0.5 * TwipsPerMm - 1e-6, 0.5 * TwipsPerMm - 1e-6);
                    for (int i = 0; i <= 20; ++i)
                        QVERIFY2(!strictlyInside(m.pointAt(i / 20.0), near), qPrintable(what));
                }
                // Each starts 1 mm off its cover, on the line of an edge or a fold of it.
                bool placed = false;
                for (const PlannedCover &c : sheet.covers) {
                    const QRectF r = c.rect;
                    const bool vertical = m.dx() == 0;
                    const double along = vertical ? m.x1() : m.y1();
                    const double start = vertical ? std::min(std::abs(m.y1() - r.top()), std::abs(m.y1() - r.bottom()))
                                                  : std::min(std::abs(m.x1() - r.left()), std::abs(m.x1() - r.right()));
                    if (std::abs(start - TwipsPerMm) > 1e-6)
                        continue;
                    if (vertical && (std::abs(along - r.left()) < 1e-6 || std::abs(along - r.right()) < 1e-6))
                        placed = true;
                    else if (!vertical && (std::abs(along - r.top()) < 1e-6 || std::abs(along - r.bottom()) < 1e-6))
                        placed = true;
                    else if (vertical && along > r.left() && along < r.right()) {
                        placed = true;
                        const double mm = std::round((along - r.left()) / TwipsPerMm * 1000) / 1000;
                        if (!foldsFound.contains(mm))
                            foldsFound.append(mm);
                    }
                }
                QVERIFY2(placed, qPrintable(what));
            }
        }
        std::sort(foldsFound.begin(), foldsFound.end());
        QCOMPARE(foldsFound.size(), foldsMm.size());
        for (int i = 0; i < foldsMm.size(); ++i)
            QVERIFY2(std::abs(foldsFound[i] - foldsMm[i]) < 0.006, qPrintable(QString::number(foldsFound[i])));
    }

    void the_inserts_get_marks_in_the_gap_between_them()
    {
        // Front on top, Inside below it: the 12.75 mm between them holds
        // Front's bottom marks and Inside's top marks, 5 mm each.
        const PrinterCapabilities caps = genericPrinter();
        const SheetPlan plan = SheetPlanner::plan({CoverKind::Front, CoverKind::Inside}, PaperPolicy::Automatic, caps);
        QCOMPARE(plan.sheets.size(), 1);
        const QList<QLineF> marks = CutMarks::forSheet(plan.sheets[0], SheetPlanner::printableSize(1, 1, caps));
        int inTheGap = 0;
        for (const QLineF &m : marks)
            if (m.dx() == 0 && std::min(m.y1(), m.y2()) >= 6840 && std::max(m.y1(), m.y2()) <= 7563) {
                ++inTheGap;
                QCOMPARE(m.length(), 5 * TwipsPerMm);
            }
        QCOMPARE(inTheGap, 4);
    }

    void the_confirmation_says_what_an_offset_cuts_off_data()
    {
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<PrinterAdjustment>("adjustment");
        QTest::addColumn<QString>("line");
        using K = CoverKind;
        QTest::newRow("none") << QList<K>{K::DVD} << PrinterAdjustment{} << QString();
        QTest::newRow("into the room beside it") << QList<K>{K::Front} << PrinterAdjustment{3, 2, 100, 100} << QString();
        QTest::newRow("past the left edge")
            << QList<K>{K::DVD} << PrinterAdjustment{-1.5, 0, 100, 100}
            << QStringLiteral("With the alignment of Office, 1.5 mm at the left of the DVD cover will not print.");
        QTest::newRow("two edges of two covers")
            << QList<K>{K::Front, K::Back} << PrinterAdjustment{-2, -0.5, 100, 100}
            << QStringLiteral("With the alignment of Office, 2.0 mm at the left and 0.5 mm at the top of the Front cover; "
                              "2.0 mm at the left of the Back cover will not print.");
    }

    void the_confirmation_says_what_an_offset_cuts_off()
    {
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(PrinterAdjustment, adjustment);
        QFETCH(QString, line);
        const PrinterCapabilities caps = genericPrinter();
        const SheetPlan plan = SheetPlanner::plan(ticked, PaperPolicy::Automatic, caps);
        QCOMPARE(PrintAlignment::lostLine(plan, caps, adjustment), line);
    }

    void a_painted_sheet_shows_covers_and_marks_where_the_alignment_puts_them()
    {
        // What the preview draws: the same painter with the same options, at
        // 254 dpi so that a millimetre is 10 pixels.
        const SheetGeometry sheet = SheetGeometry::forPage(QPageSize(QPageSize::Letter), 1, QMarginsF(18, 36, 18, 36), 254);
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        PlannedSheet planned;
        planned.covers = {{CoverKind::Front, QRectF(0, 0, 1440, 1440)}}; // one inch
        PrintAlignment::Choice choice{{-2.0, 3.0, 100.5, 99.5}, true};
        PrinterCapabilities caps = genericPrinter();
        SheetPaintOptions options = PrintAlignment::optionsFor(planned, caps, choice);
        options.shadeUnprintable = true;
        QVERIFY(!options.marks.isEmpty());

        QImage page(sheet.page.size().toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            QVERIFY(SheetPainter::paintSheet(painter, sheet, {{Picture::fromImage(red), planned.covers[0].rect,
                                                               planned.covers[0].rect, {}, {}}}, options));
        }
        const QPointF origin = sheet.printable.topLeft(); // 63.5, 127 px
        const double left = origin.x() - 20, top = origin.y() + 30;
        const double right = left + 254 * 1.005, bottom = top + 254 * 0.995;
        const auto at = [&](double x, double y) { return page.pixelColor(int(std::floor(x)), int(std::floor(y))); };
        const QColor pureRed(Qt::red);
        // Inside the printable area the cover shows as it is, at its place and size.
        QCOMPARE(at(origin.x() + 3, top + 3), pureRed);
        QCOMPARE(at(right - 3, bottom - 3), pureRed);
        QCOMPARE(at(right + 3, top + 30), QColor(Qt::white));
        QCOMPARE(at(origin.x() + 10, bottom + 3), QColor(Qt::white));
        QCOMPARE(at(origin.x() + 10, top - 3), QColor(Qt::white));
        // What the offset pushed into the border shows shaded, not as printed.
        const QColor pushed = at(left + 3, top + 30);
        QVERIFY2(pushed != pureRed && pushed.red() > pushed.green() + 50, qPrintable(pushed.name()));
        // The top-right corner mark, 1 mm out from the cover and scaled with it.
        const double markMiddle = origin.x() + (1440 + 3.5 * TwipsPerMm) * 1.005 / 1440 * 254 - 20;
        // A 0.25 pt line is 0.88 pixels here: its ink across the column, in pixels.
        double ink = 0;
        for (int dy = -2; dy <= 2; ++dy)
            ink += (255 - at(markMiddle, top + dy).lightness()) / 255.0;
        QVERIFY2(ink > 0.7 && ink < 1.1, qPrintable(QString::number(ink)));
        QCOMPARE(at(markMiddle, top + 4), QColor(Qt::white));
    }

    void the_dialog_offers_the_offsets_first_with_their_directions_in_words()
    {
        PrinterAlignmentDialog dialog(QStringLiteral("KovraA"), PrinterAdjustment{1.5, -2.0, 100.5, 99.5}, nullptr);
        QList<QDoubleSpinBox *> boxes;
        for (QWidget *w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
            if (auto *box = qobject_cast<QDoubleSpinBox *>(w))
                boxes.append(box);
        QCOMPARE(boxes.size(), 4);
        const struct { const char *name; double min, max, step; int decimals; const char *word; double value; } want[] = {
            {"Horizontal offset", -10, 10, 0.1, 1, "right", 1.5},
            {"Vertical offset", -10, 10, 0.1, 1, "down", -2.0},
            {"Horizontal scale", 97, 103, 0.01, 2, "%", 100.5},
            {"Vertical scale", 97, 103, 0.01, 2, "%", 99.5},
        };
        for (int i = 0; i < 4; ++i) {
            QDoubleSpinBox *box = boxes[i];
            // What a screen reader hears for the box.
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(box);
            QVERIFY(spoken);
            QCOMPARE(spoken->text(QAccessible::Name), QString::fromLatin1(want[i].name));
            // The visible caption says the same.
            QLabel *label = nullptr;
            for (QLabel *l : dialog.findChildren<QLabel *>())
                if (l->buddy() == box)
                    label = l;
            QVERIFY(label);
            QCOMPARE(label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')), QString::fromLatin1(want[i].name));
            QCOMPARE(box->minimum(), want[i].min);
            QCOMPARE(box->maximum(), want[i].max);
            QCOMPARE(box->singleStep(), want[i].step);
            QCOMPARE(box->decimals(), want[i].decimals);
            QVERIFY(box->suffix().contains(QLatin1String(want[i].word)));
            QCOMPARE(box->value(), want[i].value);
        }
        QCOMPARE(PrinterAlignmentDialog::instructions().split(QLatin1Char('\n')).size(), 3);
        auto *print = dialog.findChild<QPushButton *>(QStringLiteral("cmdPrintAlignmentPage"));
        QVERIFY(print);
        QCOMPARE(print->text().remove(QLatin1Char('&')), QStringLiteral("Print Alignment Page"));
        QCOMPARE(QAccessible::queryAccessibleInterface(print)->text(QAccessible::Name), QStringLiteral("Print Alignment Page"));

        boxes[0]->setValue(-3.4);
        boxes[3]->setValue(102.37);
        QCOMPARE(dialog.adjustment(), (PrinterAdjustment{-3.4, -2.0, 100.5, 102.37}));
    }

    void a_page_that_fails_to_print_is_reported()
    {
        PrinterAlignmentDialog dialog(QStringLiteral("KovraA"), {}, nullptr);
        int asked = 0;
        dialog.setPrintPage([&asked] { ++asked; return false; });
        dialog.findChild<QPushButton *>(QStringLiteral("cmdPrintAlignmentPage"))->click();
        QCOMPARE(asked, 1);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("The alignment page could not be printed on KovraA."));
        QCOMPARE(dialog.statusText(), QStringLiteral("The alignment page was not printed."));
    }

    // Worked by hand, not by the formula: scale about the printable area's
    // corner first, then move (1 mm = 1440 / 25.4 = 56.6929 twips).
    void an_adjustment_scales_then_moves_data()
    {
        QTest::addColumn<PrinterAdjustment>("adjustment");
        QTest::addColumn<QPointF>("twips");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("none") << PrinterAdjustment{} << QPointF(1440, 2880) << QPointF(1440, 2880);
        QTest::newRow("offsets only") << PrinterAdjustment{1.5, -2, 100, 100} << QPointF(1440, 2880)
                                      << QPointF(1525.0394, 2766.6142);
        QTest::newRow("scales only") << PrinterAdjustment{0, 0, 102, 99} << QPointF(1440, 2880)
                                     << QPointF(1468.8, 2851.2);
        QTest::newRow("both") << PrinterAdjustment{1.5, -2, 102, 99} << QPointF(1440, 2880)
                              << QPointF(1553.8394, 2737.8142);
        QTest::newRow("the corner only moves") << PrinterAdjustment{1.5, -2, 102, 99} << QPointF(0, 0)
                                               << QPointF(85.0394, -113.3858);
    }

    void an_adjustment_scales_then_moves()
    {
        QFETCH(PrinterAdjustment, adjustment);
        QFETCH(QPointF, twips);
        QFETCH(QPointF, expected);
        const QPointF got = adjustment.apply(twips);
        QVERIFY2(std::abs(got.x() - expected.x()) < 1e-3 && std::abs(got.y() - expected.y()) < 1e-3,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x(), 0, 'f', 4).arg(got.y(), 0, 'f', 4)));
    }

    void a_page_sent_says_so_and_reset_puts_every_value_back()
    {
        PrinterAlignmentDialog dialog(QStringLiteral("KovraA"), PrinterAdjustment{1.5, -2.0, 100.5, 99.5}, nullptr);
        QString whileSending;
        dialog.setPrintPage([&] { whileSending = dialog.statusText(); return true; });
        QVERIFY(dialog.statusText().isEmpty());
        dialog.findChild<QPushButton *>(QStringLiteral("cmdPrintAlignmentPage"))->click();
        QCOMPARE(whileSending, QStringLiteral("Sending the alignment page to KovraA..."));
        QCOMPARE(dialog.statusText(), QStringLiteral("The alignment page was sent to KovraA."));
        QVERIFY(m_boxes.shown.isEmpty());

        auto *reset = dialog.findChild<QPushButton *>(QStringLiteral("cmdReset"));
        QVERIFY(reset);
        QCOMPARE(QAccessible::queryAccessibleInterface(reset)->text(QAccessible::Name), QStringLiteral("Reset"));
        reset->click();
        QCOMPARE(dialog.adjustment(), (PrinterAdjustment{0, 0, 100, 100}));
    }

    // Read back by an independent reader (poppler's word boxes, whose extent
    // across the text is the font's line height): every whole millimetre of
    // both scales is labelled, each label at least 1.8 mm high.
    void the_reading_scales_labels_are_large_enough_to_read_on_paper()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("needs pdftotext (poppler-utils)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("alignment.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(1200);
            QVERIFY(writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))));
            QPainter painter(&writer);
            AlignmentPage::paint(painter, SheetGeometry::forPage(QPageSize(QPageSize::Letter), 1,
                                                                 QMarginsF(18, 18, 18, 36), 1200));
        }
        QProcess reader;
        reader.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        const QString html = QString::fromUtf8(reader.readAllStandardOutput());
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        static const QRegularExpression offset(QStringLiteral("^([+-][1-5]|0)$"));
        QMap<QString, int> counts;
        constexpr double PtPerMm = 72.0 / 25.4;
        for (auto m = word.globalMatch(html); m.hasNext();) {
            const auto w = m.next();
            if (!offset.match(w.captured(5)).hasMatch())
                continue;
            const QRectF box(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                             QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
            ++counts[w.captured(5)];
            // Upright or turned, the longer side of a label this short is its height.
            QVERIFY2(std::max(box.width(), box.height()) >= 1.8 * PtPerMm,
                     qPrintable(QStringLiteral("%1 is %2 x %3 mm").arg(w.captured(5)).arg(box.width() / PtPerMm)
                                    .arg(box.height() / PtPerMm)));
        }
        for (int mm = -5; mm <= 5; ++mm)
            QCOMPARE(counts.value(mm > 0 ? QStringLiteral("+%1").arg(mm) : QString::number(mm)), 2);
    }

    void the_menu_items_follow_select_printer_and_its_paper_menu_data()
    {
        QTest::addColumn<bool>("paperMenu");
        QTest::newRow("no paper menu") << false;
        QTest::newRow("after the paper menu") << true;
    }

    void the_menu_items_follow_select_printer_and_its_paper_menu()
    {
        QFETCH(bool, paperMenu);
        QVERIFY(AlignmentSettings::setCutMarks(true));
        RecordingPrinter printer;
        MainWindowHooks hooks;
        hooks.endApplication = [] {};
        hooks.addPrintMenuItems = [&](frmcovercreator &form, QMenu *menu) {
            if (paperMenu) {
                QAction *after = menu->findChild<QAction *>(QStringLiteral("A"));
                const QList<QAction *> actions = menu->actions();
                auto *paper = new QMenu(QStringLiteral("P&aper"), menu);
                menu->insertMenu(actions.value(actions.indexOf(after) + 1), paper)->setObjectName(QStringLiteral("PaperMenu"));
            }
            PrinterAlignmentMenu::addItems(form, menu, printer);
        };
        frmcovercreator form(hooks);
        QMenu *file = form.menuBar()->findChild<QMenu *>(QStringLiteral("FileMenu"));
        QVERIFY(file);
        QStringList names;
        for (QAction *a : file->actions())
            names.append(a->objectName());
        QStringList want{"Print", "lineage", "A", "PrinterAlignment", "CutMarks", "lineage2", "exit"};
        if (paperMenu)
            want.insert(3, QStringLiteral("PaperMenu"));
        QCOMPARE(names, want);

        QAction *marks = file->findChild<QAction *>(QStringLiteral("CutMarks"));
        QCOMPARE(marks->text(), QStringLiteral("Cut Marks"));
        QCOMPARE(file->findChild<QAction *>(QStringLiteral("PrinterAlignment"))->text(), QStringLiteral("Printer Alignment..."));
        QVERIFY(marks->isCheckable());
        QVERIFY(marks->isChecked()); // as kept
        marks->trigger();
        QVERIFY(!AlignmentSettings::cutMarks());
        marks->trigger();
        QVERIFY(AlignmentSettings::cutMarks());
    }

    void without_a_printer_there_is_nothing_to_align()
    {
        RecordingPrinter printer; // knows no printer
        PrinterAlignmentMenu::showDialog(nullptr, printer);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("No printer is set up, so there is no printer to align."));
        QVERIFY(!PrinterAlignmentMenu::printAlignmentPage(printer));
        QVERIFY(printer.calls.isEmpty());
    }
};

QTEST_MAIN(AlignmentTest)
#include "AlignmentTest.moc"
