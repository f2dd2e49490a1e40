// Covers moved in from the printable area's edges for their cut marks, and
// the sides that go without, on sheets laid out by hand and by the planner.
#include "CutMarks.h"
#include "PaperSizes.h"
#include "SheetPlan.h"

#include <QTest>

namespace {

using K = CoverKind;

constexpr double TwipsPerMm = 1440.0 / 25.4;
constexpr double Tolerance = 0.01 * TwipsPerMm; // 0.01 mm

double mm(double millimetres) { return millimetres * TwipsPerMm; }

// A Letter page of the generic PDF driver: 0.25 in left and right, 0.5 in
// top and bottom; 8 x 10 in printable (11520 x 14400 twips) upright.
PrinterCapabilities printer(QMarginsF margins = QMarginsF(18, 36, 18, 36))
{
    PrinterCapabilities caps;
    caps.name = QStringLiteral("Office");
    for (int paper : {PaperSizes::Letter, PaperSizes::Legal})
        caps.papers.append(PaperOffer{paper, margins, {}});
    caps.defaultPaper = PaperSizes::Letter;
    return caps;
}

struct Cover
{
    K kind;
    QRectF rect; // twips
};

QString sides(Qt::Edges e)
{
    QStringList out;
    if (e & Qt::TopEdge)
        out << QStringLiteral("top");
    if (e & Qt::LeftEdge)
        out << QStringLiteral("left");
    if (e & Qt::RightEdge)
        out << QStringLiteral("right");
    if (e & Qt::BottomEdge)
        out << QStringLiteral("bottom");
    return out.join(QLatin1Char(' '));
}

QString where(const QRectF &r)
{
    return QStringLiteral("(%1, %2) mm").arg(r.x() / TwipsPerMm, 0, 'f', 2).arg(r.y() / TwipsPerMm, 0, 'f', 2);
}

} // namespace

Q_DECLARE_METATYPE(QList<Cover>)

class CutMarksRoomTest : public QObject
{
    Q_OBJECT

private slots:
    void covers_move_in_just_far_enough_for_their_marks_data()
    {
        QTest::addColumn<QList<Cover>>("before");
        QTest::addColumn<QList<Cover>>("after");
        QTest::addColumn<QStringList>("unmarked"); // per cover, after the move

        const QSizeF front(6840, 6840);
        QTest::newRow("at the corner: 6 mm in each way")
            << QList<Cover>{{K::Front, {{0, 0}, front}}}
            << QList<Cover>{{K::Front, {{mm(6), mm(6)}, front}}} << QStringList{""};
        QTest::newRow("2 mm in: 4 mm more; 10 mm down already: stays")
            << QList<Cover>{{K::Front, {{mm(2), mm(10)}, front}}}
            << QList<Cover>{{K::Front, {{mm(6), mm(10)}, front}}} << QStringList{""};
        // 12.75 mm between the inserts: 6.75 mm left after the move still
        // holds both covers' 5 mm marks, 1 mm off each and 0.5 mm clear.
        // The lower insert ends at the bottom of the printable area.
        QTest::newRow("the classic pair: the top insert moves into the gap")
            << QList<Cover>{{K::Front, {{0, 0}, front}}, {K::Inside, {{0, 7563}, front}}}
            << QList<Cover>{{K::Front, {{mm(6), mm(6)}, front}}, {K::Inside, {{mm(6), 7563}, front}}}
            << QStringList{"", "bottom"};
        QTest::newRow("a gap of 4 mm below: the top insert stays up, its top unmarked")
            << QList<Cover>{{K::Front, {{0, 0}, front}}, {K::Inside, {{0, 6840 + mm(4)}, front}}}
            << QList<Cover>{{K::Front, {{mm(6), 0}, front}}, {K::Inside, {{mm(6), 6840 + mm(4)}, front}}}
            << QStringList{"top", ""};
        QTest::newRow("as wide as the area: stays across, unmarked left and right")
            << QList<Cover>{{K::Front, {0, 0, 11520, 1440}}}
            << QList<Cover>{{K::Front, {0, mm(6), 11520, 1440}}} << QStringList{"left right"};
        QTest::newRow("past the bottom already: never moved further down")
            << QList<Cover>{{K::Front, {0, 0, 6840, 14500}}}
            << QList<Cover>{{K::Front, {mm(6), 0, 6840, 14500}}} << QStringList{"top bottom"};
        // 3 mm of room on the right: the whole 6 mm move would push it off.
        QTest::newRow("room for part of the move only: stays, unmarked left")
            << QList<Cover>{{K::Front, {0, mm(20), 11520 - mm(3), 1440}}}
            << QList<Cover>{{K::Front, {0, mm(20), 11520 - mm(3), 1440}}} << QStringList{"left"};
        // The Back insert folds at its spines: the fold marks above it need the room too.
        QTest::newRow("a folded cover's fold marks come with it")
            << QList<Cover>{{K::Back, {0, 0, 8496, 6696}}}
            << QList<Cover>{{K::Back, {mm(6), mm(6), 8496, 6696}}} << QStringList{""};
    }

    void covers_move_in_just_far_enough_for_their_marks()
    {
        QFETCH(QList<Cover>, before);
        QFETCH(QList<Cover>, after);
        QFETCH(QStringList, unmarked);
        SheetPlan plan;
        PlannedSheet sheet{PaperSizes::Letter, 1, {}};
        for (const Cover &c : before)
            sheet.covers.append(PlannedCover{c.kind, c.rect});
        plan.sheets.append(sheet);
        const PrinterCapabilities caps = printer();

        SheetPlanner::makeRoomForMarks(plan, caps);
        QCOMPARE(plan.sheets.size(), 1);
        const PlannedSheet &moved = plan.sheets[0];
        QCOMPARE(moved.covers.size(), after.size());
        for (int i = 0; i < after.size(); ++i) {
            const QRectF got = moved.covers[i].rect;
            const QRectF want = after[i].rect;
            QVERIFY2(std::abs(got.x() - want.x()) < Tolerance && std::abs(got.y() - want.y()) < Tolerance
                         && std::abs(got.width() - want.width()) < Tolerance
                         && std::abs(got.height() - want.height()) < Tolerance,
                     qPrintable(QStringLiteral("cover %1 at %2, not %3").arg(i + 1).arg(where(got), where(want))));
        }
        const QList<Qt::Edges> found = CutMarks::unmarkedSides(moved, QSizeF(11520, 14400));
        QCOMPARE(found.size(), unmarked.size());
        for (int i = 0; i < found.size(); ++i)
            QCOMPARE(sides(found[i]), unmarked[i]);
    }

    void a_cover_moved_in_gets_its_full_marks_on_the_printable_edges()
    {
        // At (6, 6) mm: the marks on the top and left run from 1 mm off the
        // cover to the very edge of the printable area, 5 mm long.
        SheetPlan plan;
        plan.sheets.append(PlannedSheet{PaperSizes::Letter, 1, {PlannedCover{K::Front, QRectF(0, 0, 6840, 6840)}}});
        SheetPlanner::makeRoomForMarks(plan, printer());
        const QList<QLineF> marks = CutMarks::forSheet(plan.sheets[0], QSizeF(11520, 14400));
        const auto has = [&](QPointF from, QPointF to) {
            for (const QLineF &m : marks)
                if (QLineF(m.p1(), from).length() < Tolerance && QLineF(m.p2(), to).length() < Tolerance)
                    return true;
            return false;
        };
        QVERIFY(has({mm(6), mm(5)}, {mm(6), 0}));         // above the top-left corner
        QVERIFY(has({mm(5), mm(6)}, {0, mm(6)}));         // left of it
        QVERIFY(has({mm(6) + 6840, mm(5)}, {mm(6) + 6840, 0})); // above the top-right corner
        QCOMPARE(marks.size(), 8);
    }

    void planned_covers_move_in_for_their_marks_on_the_printers_paper_data()
    {
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<QList<QPointF>>("corners"); // mm, each cover in sheet order, with marks asked for
        QTest::addColumn<QStringList>("unmarked");
        const QMarginsF generic(18, 36, 18, 36);
        QTest::newRow("three inserts on two sheets")
            << QList<K>{K::Front, K::Inside, K::Back} << generic
            << QList<QPointF>{{6, 6}, {6, 7563 / TwipsPerMm}, {6, 6}} << QStringList{"", "bottom", ""};
        QTest::newRow("dvd on legal, landscape") << QList<K>{K::DVD} << generic << QList<QPointF>{{6, 6}}
                                                 << QStringList{""};
        // Legal turned: 1.5 in borders at the sheet's top and bottom leave
        // 11 in across, 15840 twips; DS is 15652.8 wide and 6580.8 high.
        QTest::newRow("ds with 3.3 mm to spare across: down only")
            << QList<K>{K::DS} << QMarginsF(18, 108, 18, 108) << QList<QPointF>{{0, 6}} << QStringList{"left"};
    }

    void planned_covers_move_in_for_their_marks_on_the_printers_paper()
    {
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(QMarginsF, margins);
        QFETCH(QList<QPointF>, corners);
        QFETCH(QStringList, unmarked);
        const PrinterCapabilities caps = printer(margins);
        const SheetPlan plain = SheetPlanner::plan(ticked, PaperPolicy::Automatic, caps);
        SheetPlan marked = plain;
        SheetPlanner::makeRoomForMarks(marked, caps);
        QCOMPARE(marked.sheets.size(), plain.sheets.size());
        QCOMPARE(marked.overhangs.size(), plain.overhangs.size());
        int i = 0;
        QStringList found;
        for (int s = 0; s < marked.sheets.size(); ++s) {
            const PlannedSheet &sheet = marked.sheets[s];
            QCOMPARE(sheet.paper, plain.sheets[s].paper);
            QCOMPARE(sheet.orientation, plain.sheets[s].orientation);
            const QList<Qt::Edges> sidesOf =
                CutMarks::unmarkedSides(sheet, SheetPlanner::printableSize(sheet.paper, sheet.orientation, caps));
            for (int c = 0; c < sheet.covers.size(); ++c, ++i) {
                QVERIFY(i < corners.size());
                const QPointF at = sheet.covers[c].rect.topLeft() / TwipsPerMm;
                QVERIFY2(std::abs(at.x() - corners[i].x()) < 0.01 && std::abs(at.y() - corners[i].y()) < 0.01,
                         qPrintable(QStringLiteral("cover %1 at (%2, %3) mm").arg(i + 1).arg(at.x()).arg(at.y())));
                QCOMPARE(sheet.covers[c].rect.size(), plain.sheets[s].covers[c].rect.size());
                found << sides(sidesOf[c]);
            }
        }
        QCOMPARE(i, corners.size());
        QCOMPARE(found, unmarked);
    }
};

QTEST_APPLESS_MAIN(CutMarksRoomTest)
#include "CutMarksRoomTest.moc"
