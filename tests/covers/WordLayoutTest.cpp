#include "CoverPanels.h"
#include "CoverWords.h"
#include "SheetPlan.h"
#include "WordLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRawFont>
#include <QTest>

#include <cmath>

namespace {

QString trackList(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Track number %1 4:05").arg(i));
    return lines.join(QLatin1Char('\n'));
}

WordBlock block(WordRole role, const QString &text, PanelRole panel, double size = 0)
{
    WordBlock b;
    b.role = role;
    b.text = text;
    b.panel = panel;
    b.sizePt = size;
    return b;
}

// Where a run's glyphs land on the cover, mm: their advance boxes' union.
QRectF inkOf(const WordRun &run)
{
    return LaidOutWords::outlineOf(run).boundingRect();
}

QRectF inkOf(const QList<WordRun> &runs)
{
    QRectF all;
    for (const WordRun &r : runs)
        all = all.united(inkOf(r));
    return all;
}

} // namespace

class WordLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void panels_follow_the_folds_data()
    {
        QTest::addColumn<CoverKind>("kind");
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<double>("spineMm");
        using R = PanelRole;
        QTest::newRow("CD back insert: spine, back, spine")
            << CoverKind::Back << QList<int>{int(R::Spine), int(R::Back), int(R::Spine)} << 6.5;
        QTest::newRow("DVD wrap: back, spine, front")
            << CoverKind::DVD << QList<int>{int(R::Back), int(R::Spine), int(R::Front)} << 14.0;
        QTest::newRow("slim wrap") << CoverKind::SLIM << QList<int>{int(R::Back), int(R::Spine), int(R::Front)} << 7.0;
        QTest::newRow("PSP wrap") << CoverKind::PSP << QList<int>{int(R::Back), int(R::Spine), int(R::Front)} << 14.0;
        QTest::newRow("CD front: one front") << CoverKind::Front << QList<int>{int(R::Front)} << 0.0;
        QTest::newRow("mini: one front") << CoverKind::Mini << QList<int>{int(R::Front)} << 0.0;
    }
    void panels_follow_the_folds()
    {
        QFETCH(CoverKind, kind);
        QFETCH(QList<int>, roles);
        QFETCH(double, spineMm);
        const QList<CoverPanel> panels = CoverPanels::of(kind);
        QCOMPARE(panels.size(), roles.size());
        const QSizeF size = CoverPanels::sizeMm(kind);
        double x = 0;
        for (int i = 0; i < panels.size(); ++i) {
            QCOMPARE(int(panels[i].role), roles[i]);
            QVERIFY(std::abs(panels[i].mm.left() - x) < 1e-9); // no gap, no overlap
            QCOMPARE(panels[i].mm.height(), size.height());
            if (panels[i].role == PanelRole::Spine)
                QVERIFY2(std::abs(panels[i].mm.width() - spineMm) < 0.01, qPrintable(QString::number(panels[i].mm.width())));
            x = panels[i].mm.right();
        }
        QVERIFY(std::abs(x - size.width()) < 1e-9);
    }

    void words_keep_what_they_do_not_know()
    {
        const QByteArray stored = R"({"blocks":[{"role":"tracks","text":"One 1:00\nTwo","font":"DejaVu Sans",
            "size":"fit","bold":true,"color":"#80ff0000","panel":"back","anchor":"bottom","numbered":true,
            "columns":1,"effect":"outline","rotation":12},{"role":"free","text":"x","size":9.5,"anchor":"free",
            "x":12.5,"y":30}],"later":{"a":1}})";
        const QJsonObject json = QJsonDocument::fromJson(stored).object();
        const CoverWords words = CoverWords::fromJson(json);
        QCOMPARE(words.blocks.size(), 2);
        const WordBlock &tracks = words.blocks[0];
        QCOMPARE(tracks.role, WordRole::Tracks);
        QVERIFY(tracks.fits());
        QCOMPARE(tracks.color, QColor(255, 0, 0, 128));
        QCOMPARE(tracks.columns, 1);
        QCOMPARE(tracks.effect, WordRun::Effect::Outline);
        QCOMPARE(words.blocks[1].position, QPointF(12.5, 30));
        QCOMPARE(words.blocks[1].sizePt, 9.5);

        const QJsonObject again = words.toJson();
        QCOMPARE(again["later"].toObject()["a"].toInt(), 1);
        QCOMPARE(again["blocks"].toArray()[0].toObject()["rotation"].toInt(), 12);
        QCOMPARE(CoverWords::fromJson(again).toJson(), again);
    }

    void spine_direction_is_a_set_choice()
    {
        QJsonObject set{{"other", 1}};
        QCOMPARE(SpineDirection::fromJson(set), SpineReads::TopToBottom);
        SpineDirection::toJson(set, SpineReads::BottomToTop);
        QCOMPARE(SpineDirection::fromJson(set), SpineReads::BottomToTop);
        QCOMPARE(set["other"].toInt(), 1);
    }

    void spine_text_is_centred_inside_its_folds_data()
    {
        QTest::addColumn<CoverKind>("kind");
        QTest::addColumn<int>("reads");
        QTest::newRow("back insert, top to bottom") << CoverKind::Back << int(SpineReads::TopToBottom);
        QTest::newRow("back insert, bottom to top") << CoverKind::Back << int(SpineReads::BottomToTop);
        QTest::newRow("DVD") << CoverKind::DVD << int(SpineReads::TopToBottom);
        QTest::newRow("slim") << CoverKind::SLIM << int(SpineReads::BottomToTop);
    }
    void spine_text_is_centred_inside_its_folds()
    {
        QFETCH(CoverKind, kind);
        QFETCH(int, reads);
        CoverWords words;
        words.blocks.append(block(WordRole::Spine, QStringLiteral("Artist Name - A Long Album Title"), PanelRole::Spine));
        const WordLayout::Result laid = WordLayout::layOut(kind, words, SpineReads(reads));
        QVERIFY(laid.unfit.isEmpty());
        QList<QRectF> spines;
        for (const CoverPanel &p : CoverPanels::of(kind))
            if (p.role == PanelRole::Spine)
                spines.append(p.mm);
        int index = 0;
        for (const QRectF &spine : spines) {
            QList<WordRun> on;
            for (const WordRun &r : laid.words.runs)
                if (spine.contains(inkOf(r).center()))
                    on.append(r);
            QVERIFY(!on.isEmpty());
            const QRectF ink = inkOf(on);
            QVERIFY2(ink.left() >= spine.left() + WordLayout::SpineInsetMm, qPrintable(QString::number(ink.left())));
            QVERIFY(ink.right() <= spine.right() - WordLayout::SpineInsetMm);
            QVERIFY(ink.top() >= spine.top() && ink.bottom() <= spine.bottom());
            // Turned a quarter: the text's baseline runs down (or up) the spine.
            const QTransform &t = on.first().toCover;
            const bool down = t.m12() > 0;
            const bool expectDown = (SpineReads(reads) == SpineReads::TopToBottom) == (index % 2 == 0);
            QCOMPARE(down, expectDown);
            QVERIFY(std::abs(t.m11()) < 1e-9);
            // The first word starts where reading starts.
            const QRectF firstWord = inkOf(on.first());
            QVERIFY(down ? firstWord.center().y() < ink.center().y() : firstWord.center().y() > ink.center().y());
            ++index;
        }
    }

    void a_track_list_flows_into_two_columns_and_shrinks_to_fit_data()
    {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("columnsAllowed");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("12 tracks, one column") << 12 << 2 << 1 << 0;
        QTest::newRow("40 tracks, two columns") << 40 << 2 << 2 << 0;
        QTest::newRow("40 tracks, one column allowed: some left out") << 40 << 1 << 1 << -1;
        QTest::newRow("120 tracks do not fit") << 120 << 2 << 2 << -1;
    }
    void a_track_list_flows_into_two_columns_and_shrinks_to_fit()
    {
        QFETCH(int, tracks);
        QFETCH(int, columnsAllowed);
        QFETCH(int, columns);
        QFETCH(int, leftOut);
        CoverWords words;
        WordBlock b = block(WordRole::Tracks, trackList(tracks), PanelRole::Back);
        b.columns = columnsAllowed;
        b.numbered = true;
        b.align = WordAlign::Left;
        words.blocks.append(b);
        const WordLayout::Result laid = WordLayout::layOut(CoverKind::Back, words);
        const QRectF back = CoverPanels::first(CoverKind::Back, PanelRole::Back);
        QCOMPARE(laid.columns[0], columns);
        QVERIFY(laid.sizesPt[0] >= WordLayout::SmallestFitPt - 0.01);
        if (leftOut == 0) {
            QVERIFY2(laid.unfit.isEmpty(), qPrintable(QString::number(laid.unfit.value(0).lines)));
            QVERIFY(inkOf(laid.words.runs).intersects(back));
            QVERIFY2(back.contains(inkOf(laid.words.runs)), qPrintable(QString::number(laid.sizesPt[0])));
        } else {
            QCOMPARE(laid.unfit.size(), 1);
            QVERIFY(laid.unfit[0].lines > 0 && laid.unfit[0].lines < tracks);
            QCOMPARE(laid.unfit[0].role, WordRole::Tracks);
        }
        // Every time ends at its column's right edge: at most two right edges.
        QList<double> rights;
        for (const WordRun &r : laid.words.runs)
            if (r.text.contains(QLatin1Char(':'))) {
                const double right = inkOf(r).right();
                if (std::none_of(rights.begin(), rights.end(), [&](double x) { return std::abs(x - right) < 0.4; }))
                    rights.append(right);
            }
        QCOMPARE(rights.size(), columns);
    }

    void fallback_fonts_carry_the_scripts_the_chosen_font_lacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("Japanese") << QStringLiteral("東京の夜") << false;
        QTest::newRow("Arabic") << QStringLiteral("فيروز") << true;
        QTest::newRow("Arabic, two words: one run") << QStringLiteral("أم كلثوم") << true;
    }
    void fallback_fonts_carry_the_scripts_the_chosen_font_lacks()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        CoverWords words;
        WordBlock b = block(WordRole::Title, text, PanelRole::Front, 20);
        b.family = QStringLiteral("DejaVu Serif"); // has neither script
        words.blocks.append(b);
        const WordLayout::Result laid = WordLayout::layOut(CoverKind::Front, words);
        // Qt may take a font per script (Han and kana apart): each run says its own part.
        QString said;
        for (const WordRun &run : laid.words.runs) {
            said += run.text;
            const QRawFont font = run.glyphs.rawFont();
            QVERIFY2(font.familyName() != b.family, qPrintable(font.familyName()));
            for (QChar c : run.text)
                QVERIFY(c.isSpace() || font.supportsCharacter(c));
            QCOMPARE(run.glyphs.isRightToLeft(), rightToLeft);
            // No missing-glyph boxes.
            for (quint32 glyph : run.glyphs.glyphIndexes())
                QVERIFY(glyph != 0);
        }
        QCOMPARE(said, text);
    }

    void blocks_stack_at_their_anchor_or_sit_where_dragged_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::newRow("top") << int(WordAnchor::Top);
        QTest::newRow("middle") << int(WordAnchor::Middle);
        QTest::newRow("bottom") << int(WordAnchor::Bottom);
        QTest::newRow("free") << int(WordAnchor::Free);
    }
    void blocks_stack_at_their_anchor_or_sit_where_dragged()
    {
        QFETCH(int, anchor);
        CoverWords words;
        for (const QString &text : {QStringLiteral("Upper"), QStringLiteral("Lower")}) {
            WordBlock b = block(WordRole::Free, text, PanelRole::Front, 14);
            b.anchor = WordAnchor(anchor);
            b.position = QPointF(20, text == QLatin1String("Upper") ? 40 : 80);
            words.blocks.append(b);
        }
        const WordLayout::Result laid = WordLayout::layOut(CoverKind::DVD, words);
        QCOMPARE(laid.words.runs.size(), 2);
        const QRectF upper = inkOf(laid.words.runs[0]);
        const QRectF lower = inkOf(laid.words.runs[1]);
        const QRectF front = CoverPanels::first(CoverKind::DVD, PanelRole::Front);
        QVERIFY(upper.bottom() < lower.top()); // stacked in order, never over each other
        switch (WordAnchor(anchor)) {
        case WordAnchor::Top:
            QVERIFY(upper.top() - front.top() < 8);
            break;
        case WordAnchor::Middle:
            QVERIFY(std::abs((upper.top() + lower.bottom()) / 2 - front.center().y()) < 2);
            break;
        case WordAnchor::Bottom:
            QVERIFY(front.bottom() - lower.bottom() < 8);
            break;
        case WordAnchor::Free:
            QVERIFY(std::abs(upper.top() - 40) < 2 && std::abs(lower.top() - 80) < 2);
            QVERIFY(upper.left() >= 20 && upper.left() < 30);
            break;
        }
    }

    void a_long_title_wraps_and_fit_takes_the_largest_size()
    {
        CoverWords words;
        words.blocks.append(block(WordRole::Title, QStringLiteral("A title long enough to need more than one line"),
                                  PanelRole::Front));
        const WordLayout::Result laid = WordLayout::layOut(CoverKind::Front, words);
        QVERIFY(laid.unfit.isEmpty());
        QCOMPARE(laid.words.runs.size(), 10); // a run a word
        const QRectF front = CoverPanels::first(CoverKind::Front, PanelRole::Front)
                                 .adjusted(WordLayout::PanelInsetMm, 0, -WordLayout::PanelInsetMm, 0);
        const QRectF ink = inkOf(laid.words.runs);
        QVERIFY(front.contains(ink));
        // The largest: a point more would not fit.
        CoverWords bigger = words;
        bigger.blocks[0].sizePt = laid.sizesPt[0] + 1.5;
        QVERIFY(!WordLayout::layOut(CoverKind::Front, bigger).unfit.isEmpty());
    }
};

QTEST_MAIN(WordLayoutTest)
#include "WordLayoutTest.moc"
