#include "WordLayout.h"

#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>

namespace WordLayout {

namespace {

// Words are shaped at a fine scale, so that rounding a font to whole pixels
// moves nothing on paper.
constexpr double UnitsPerMm = 50;
constexpr double MmPerPt = 25.4 / 72.0;
constexpr double UnitsPerPt = UnitsPerMm * MmPerPt;
// Between blocks stacked on one panel, a track's title and its time, and two columns.
constexpr double BlockGapMm = 1.5;
constexpr double TimeGapMm = 2.0;
constexpr double ColumnGapMm = 4.0;
// Room for the ascent and descent a PDF reader reckons from the font's own
// figures, beyond the line's.
constexpr double SpineSlackMm = 0.4;
// The size tracks are measured at; widths are linear in size without hinting.
constexpr double ReferencePt = 10.0;

QFont fontFor(const WordBlock &b, double pt)
{
    QFont f = b.family.isEmpty() ? QFont(QStringLiteral("Sans Serif")) : QFont(b.family);
    // Down, never up: a size found to fit must still fit once it is whole pixels.
    int pixels = int(std::floor(pt * UnitsPerPt + 1e-6));
    if (pt >= SmallestFitPt - 1e-9)
        pixels = std::max(pixels, int(std::ceil(SmallestFitPt * UnitsPerPt)));
    f.setPixelSize(std::max(1, pixels));
    f.setBold(b.bold);
    f.setItalic(b.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double actualPt(const QFont &f)
{
    return f.pixelSize() / UnitsPerPt;
}

// One line, not wrapped, as wide as its words.
struct Line
{
    std::unique_ptr<QTextLayout> layout;
    double width = 0;  // units
    double ascent = 0;
    double descent = 0;
    double height() const { return ascent + descent; }
};

Line shapeLine(const QString &text, const QFont &font)
{
    Line l;
    l.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    l.layout->setTextOption(option);
    l.layout->setCacheEnabled(true);
    l.layout->beginLayout();
    QTextLine line = l.layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1e7);
        l.width = line.naturalTextWidth();
        // As wide as the words, so that right-to-left text starts at 0 too.
        line.setLineWidth(std::max(1.0, l.width));
        line.setPosition(QPointF(0, 0));
        l.ascent = line.ascent();
        l.descent = line.descent();
    }
    l.layout->endLayout();
    return l;
}

// One run per font: runs of the same font (Qt splits a line by script too) join.
QList<std::pair<QGlyphRun, QString>> joinByFont(const QList<std::pair<QGlyphRun, QString>> &pieces)
{
    QList<std::pair<QGlyphRun, QString>> joined;
    for (const auto &[run, text] : pieces) {
        if (run.glyphIndexes().isEmpty())
            continue;
        if (!joined.isEmpty() && joined.last().first.rawFont() == run.rawFont()) {
            QGlyphRun &last = joined.last().first;
            last.setGlyphIndexes(last.glyphIndexes() + run.glyphIndexes());
            last.setPositions(last.positions() + run.positions());
            joined.last().second += text;
        } else {
            joined.append({run, text});
        }
    }
    return joined;
}

// The glyph runs of a word, each with exactly the text it shows. A word in
// one font is one run; one that needs fallback fonts is split a letter at a
// time and joined again by font.
QList<std::pair<QGlyphRun, QString>> runsOfWord(const QTextLayout &layout, int start, int length)
{
    const QString text = layout.text();
    const QList<QGlyphRun> whole = layout.glyphRuns(start, length);
    QList<std::pair<QGlyphRun, QString>> pieces;
    bool oneFont = true;
    for (const QGlyphRun &run : whole)
        oneFont = oneFont && run.rawFont() == whole.first().rawFont();
    if (oneFont) {
        for (const QGlyphRun &run : whole)
            pieces.append({run, pieces.isEmpty() ? text.mid(start, length) : QString()});
        return joinByFont(pieces);
    }
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text.mid(start, length));
    int from = 0;
    for (int to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
        const QList<QGlyphRun> runs = layout.glyphRuns(start + from, to - from);
        for (int r = 0; r < runs.size(); ++r)
            pieces.append({runs[r], r == 0 ? text.mid(start + from, to - from) : QString()});
        from = to;
    }
    return joinByFont(pieces);
}

// The glyph runs of a layout's characters, a word at a time, so that each
// run knows the text it shows.
void emitRuns(const QTextLayout &layout, int from, int length, const QTransform &toCover, const WordBlock &b,
              LaidOutWords &out, int block)
{
    const QString text = layout.text();
    const int end = std::min<int>(from + length, int(text.size()));
    struct Piece
    {
        QGlyphRun run;
        QString text;
        int from;
        int to;
    };
    QList<Piece> pieces;
    int i = from;
    while (i < end) {
        while (i < end && text.at(i).isSpace())
            ++i;
        const int start = i;
        while (i < end && !text.at(i).isSpace())
            ++i;
        if (i == start)
            break;
        for (const auto &[run, words] : runsOfWord(layout, start, i - start)) {
            // Right-to-left words in one font join with the blanks between
            // them: readers order such text a run at a time.
            if (!pieces.isEmpty() && run.isRightToLeft() && pieces.last().run.isRightToLeft()
                && pieces.last().run.rawFont() == run.rawFont() && !words.isEmpty()
                && pieces.last().to <= start) {
                Piece &last = pieces.last();
                last.run.setGlyphIndexes(last.run.glyphIndexes() + run.glyphIndexes());
                last.run.setPositions(last.run.positions() + run.positions());
                last.to = i;
                last.text = text.mid(last.from, last.to - last.from);
                continue;
            }
            pieces.append(Piece{run, words, start, i});
        }
    }
    for (const Piece &piece : pieces) {
        WordRun w;
        w.glyphs = piece.run;
        w.toCover = toCover;
        w.text = piece.text;
        w.color = b.color;
        w.block = block;
        w.effect = b.effect;
        w.effectColor = b.effectColor;
        if (b.effect == WordRun::Effect::Shadow && b.effectColor == Qt::white)
            w.effectColor = QColor(0, 0, 0, 150);
        out.runs.append(w);
    }
}

QTransform unitsToMm(QPointF mm)
{
    return QTransform::fromScale(1 / UnitsPerMm, 1 / UnitsPerMm) * QTransform::fromTranslate(mm.x(), mm.y());
}

// A block of words wrapped to a width.
struct Wrapped
{
    std::unique_ptr<QTextLayout> layout;
    QList<double> lineBottoms; // units
    bool tooWide = false;
    double height() const { return lineBottoms.isEmpty() ? 0 : lineBottoms.last(); }
};

Wrapped wrap(const WordBlock &b, const QFont &font, double widthUnits)
{
    Wrapped w;
    QString text = b.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    w.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(b.align == WordAlign::Left    ? Qt::AlignLeft | Qt::AlignAbsolute
                        : b.align == WordAlign::Right ? Qt::AlignRight | Qt::AlignAbsolute
                                                      : Qt::AlignHCenter);
    w.layout->setTextOption(option);
    w.layout->setCacheEnabled(true);
    w.layout->beginLayout();
    double y = 0;
    for (QTextLine line = w.layout->createLine(); line.isValid(); line = w.layout->createLine()) {
        line.setLineWidth(widthUnits);
        line.setPosition(QPointF(0, y));
        y += line.height();
        w.lineBottoms.append(y);
        if (line.naturalTextWidth() > widthUnits + 0.5)
            w.tooWide = true;
    }
    w.layout->endLayout();
    return w;
}

// The largest size in [low, high] for which `fits` holds, to a hundredth of a point.
template<typename Fits>
double largest(double low, double high, Fits fits)
{
    if (!fits(low))
        return 0;
    if (fits(high))
        return high;
    while (high - low > 0.01) {
        const double mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

struct Track
{
    QString title;
    QString time;
};

QList<Track> tracksOf(const WordBlock &b)
{
    static const QRegularExpression timeAtEnd(QStringLiteral("^(.*?)\\s+(\\d{1,3}:\\d{2}(?::\\d{2})?)$"));
    QList<Track> tracks;
    for (const QString &raw : b.text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        Track t;
        const QRegularExpressionMatch m = timeAtEnd.match(line);
        if (m.hasMatch()) {
            t.title = m.captured(1);
            t.time = m.captured(2);
        } else {
            t.title = line;
        }
        if (b.numbered)
            t.title = QStringLiteral("%1. ").arg(tracks.size() + 1) + t.title;
        tracks.append(t);
    }
    return tracks;
}

class Layouter
{
public:
    Layouter(CoverKind kind, const CoverWords &words, SpineReads reads)
        : m_kind(kind), m_words(words), m_reads(reads), m_panels(CoverPanels::of(kind))
    {
        m_result.sizesPt.fill(0, words.blocks.size());
        m_result.columns.fill(1, words.blocks.size());
    }

    Result run()
    {
        // Blocks that share a panel and an anchor stack in their order.
        QList<QList<int>> groups;
        QList<std::pair<QRectF, WordAnchor>> keys;
        for (int i = 0; i < m_words.blocks.size(); ++i) {
            const WordBlock &b = m_words.blocks[i];
            if (b.text.trimmed().isEmpty())
                continue;
            if (b.panel == PanelRole::Spine && b.role != WordRole::Tracks) {
                spine(i);
                continue;
            }
            const QRectF panel = panelFor(b.panel);
            const WordAnchor anchor = b.anchor;
            if (anchor == WordAnchor::Free) {
                groups.append(QList<int>{i});
                keys.append(std::make_pair(panel, anchor));
                continue;
            }
            const auto at = std::find(keys.begin(), keys.end(), std::make_pair(panel, anchor));
            if (at == keys.end()) {
                groups.append(QList<int>{i});
                keys.append(std::make_pair(panel, anchor));
            } else {
                groups[at - keys.begin()].append(i);
            }
        }
        for (int g = 0; g < groups.size(); ++g)
            stack(groups[g], keys[g].first, keys[g].second);
        m_result.bounds.fill(QRectF(), m_words.blocks.size());
        for (const WordRun &run : m_result.words.runs)
            if (run.block >= 0 && run.block < m_result.bounds.size())
                m_result.bounds[run.block] |= LaidOutWords::outlineOf(run).boundingRect();
        return std::move(m_result);
    }

private:
    QRectF panelFor(PanelRole role) const
    {
        QRectF best;
        for (const CoverPanel &p : m_panels) {
            if (p.role == role)
                return p.mm;
            if (p.mm.width() * p.mm.height() > best.width() * best.height())
                best = p.mm;
        }
        return best; // a role the kind lacks: its largest panel
    }

    void unfit(int block, int lines)
    {
        if (lines > 0)
            m_result.unfit.append(Unfit{block, m_words.blocks[block].role, lines});
    }

    // A block as set: its height in mm, and how to place it at a top-left.
    struct Placed
    {
        double heightMm = 0;
        std::function<void(QPointF)> place;
    };

    Placed text(int index, const QRectF &inner, double heightMm)
    {
        const WordBlock &b = m_words.blocks[index];
        const double widthU = inner.width() * UnitsPerMm;
        const double heightU = heightMm * UnitsPerMm;
        double pt = b.sizePt;
        if (b.fits()) {
            pt = largest(SmallestFitPt, LargestFitPt, [&](double p) {
                const Wrapped w = wrap(b, fontFor(b, p), widthU);
                return !w.tooWide && w.height() <= heightU + 0.5;
            });
            if (pt == 0)
                pt = SmallestFitPt;
        }
        const QFont font = fontFor(b, pt);
        m_result.sizesPt[index] = actualPt(font);
        auto wrapped = std::make_shared<Wrapped>(wrap(b, font, widthU));
        int kept = 0;
        int wide = 0;
        for (int l = 0; l < wrapped->lineBottoms.size(); ++l) {
            if (wrapped->lineBottoms[l] <= heightU + 0.5)
                kept = l + 1;
            if (wrapped->layout->lineAt(l).naturalTextWidth() > widthU + 0.5)
                ++wide;
        }
        unfit(index, int(wrapped->lineBottoms.size()) - kept + (kept == wrapped->lineBottoms.size() ? wide : 0));
        const double used = kept > 0 ? wrapped->lineBottoms[kept - 1] / UnitsPerMm : 0;
        return Placed{used, [this, wrapped, kept, index, inner](QPointF topLeft) {
                          const QTransform t = unitsToMm(QPointF(inner.left(), topLeft.y()));
                          for (int l = 0; l < kept; ++l) {
                              const QTextLine line = wrapped->layout->lineAt(l);
                              emitRuns(*wrapped->layout, line.textStart(), line.textLength(), t,
                                       m_words.blocks[index], m_result.words, index);
                          }
                          m_keep.push_back(wrapped);
                      }};
    }

    Placed tracks(int index, const QRectF &inner, double heightMm)
    {
        const WordBlock &b = m_words.blocks[index];
        const QList<Track> list = tracksOf(b);
        const int maxColumns = b.columns == 1 ? 1 : 2;
        // Measured once; the size that fits follows by arithmetic.
        const QFont reference = fontFor(b, ReferencePt);
        const double refPt = actualPt(reference);
        // Shaped once, at the reference size: without hinting the glyphs at
        // any other size are these scaled, so they are drawn scaled.
        QList<double> widths; // title and time, reference units
        double lineU = 0;
        std::vector<std::shared_ptr<Line>> titles;
        std::vector<std::shared_ptr<Line>> times;
        for (const Track &t : list) {
            titles.push_back(std::make_shared<Line>(shapeLine(t.title, reference)));
            double w = titles.back()->width;
            lineU = std::max(lineU, titles.back()->height());
            times.push_back(t.time.isEmpty() ? nullptr : std::make_shared<Line>(shapeLine(t.time, reference)));
            if (times.back()) {
                w += times.back()->width; // the gap between them does not scale: added in mm
                lineU = std::max(lineU, times.back()->height());
            }
            widths.append(w);
        }
        const auto columnWidthMm = [&](int columns) {
            return (inner.width() - (columns - 1) * ColumnGapMm) / columns;
        };
        const auto rowsAt = [&](double pt) {
            return int(std::floor(heightMm / (lineU * pt / refPt / UnitsPerMm) + 1e-9));
        };
        const auto wideAt = [&](double pt, int columns) {
            int wide = 0;
            for (int i = 0; i < list.size(); ++i) {
                const double mm = widths[i] * pt / refPt / UnitsPerMm + (list[i].time.isEmpty() ? 0 : TimeGapMm);
                if (mm > columnWidthMm(columns) + 0.01)
                    ++wide;
            }
            return wide;
        };
        const auto fitsAt = [&](double pt, int columns) {
            return wideAt(pt, columns) == 0 && list.size() <= qsizetype(rowsAt(pt)) * columns;
        };
        double pt = b.sizePt;
        int columns = 1;
        if (b.fits()) {
            double best = 0;
            for (int c = 1; c <= maxColumns; ++c) {
                const double p = largest(SmallestFitPt, std::min(LargestFitPt, 14.0),
                                         [&](double q) { return fitsAt(q, c); });
                if (p > best + 0.01) {
                    best = p;
                    columns = c;
                }
            }
            pt = best > 0 ? best : SmallestFitPt;
            if (best == 0)
                columns = maxColumns;
        } else {
            columns = fitsAt(pt, 1) || maxColumns == 1 ? 1 : 2;
        }
        m_result.sizesPt[index] = pt;
        m_result.columns[index] = columns;
        const int rows = std::max(0, rowsAt(pt));
        const int placed = int(std::min<qsizetype>(list.size(), qsizetype(rows) * columns));
        unfit(index, int(list.size()) - placed + wideAt(pt, columns));

        const double lineMm = lineU * pt / refPt / UnitsPerMm;
        const int rowsUsed = columns == 1 ? placed : std::min(rows, placed);
        const double colW = columnWidthMm(columns);
        const double k = pt / refPt;
        return Placed{rowsUsed * lineMm, [this, list, titles, times, placed, rows, lineMm, colW, k, index,
                                          inner](QPointF topLeft) {
                          const QTransform scaled = QTransform::fromScale(k, k);
                          for (int i = 0; i < placed; ++i) {
                              const int column = i / std::max(1, rows);
                              const int row = i % std::max(1, rows);
                              const double x = inner.left() + column * (colW + ColumnGapMm);
                              const double y = topLeft.y() + row * lineMm;
                              emitRuns(*titles[i]->layout, 0, int(list[i].title.size()),
                                       scaled * unitsToMm(QPointF(x, y)), m_words.blocks[index], m_result.words, index);
                              if (times[i])
                                  emitRuns(*times[i]->layout, 0, int(list[i].time.size()),
                                           scaled * unitsToMm(QPointF(x + colW - times[i]->width * k / UnitsPerMm, y)),
                                           m_words.blocks[index], m_result.words, index);
                          }
                      }};
    }

    void stack(const QList<int> &group, const QRectF &panel, WordAnchor anchor)
    {
        const QRectF inner = panel.adjusted(PanelInsetMm, PanelInsetMm, -PanelInsetMm, -PanelInsetMm);
        if (anchor == WordAnchor::Free) {
            const WordBlock &b = m_words.blocks[group.first()];
            QRectF room(b.position, QPointF(std::max(panel.right(), b.position.x() + 1),
                                            std::max(panel.bottom(), b.position.y() + 1)));
            if (!b.fits() && b.role != WordRole::Tracks) {
                // A block put somewhere is as wide as its longest line: its
                // left edge stays where it was dropped.
                const Wrapped natural = wrap(b, fontFor(b, b.sizePt), 1e7);
                double widest = 0;
                for (int l = 0; l < natural.lineBottoms.size(); ++l)
                    widest = std::max(widest, natural.layout->lineAt(l).naturalTextWidth());
                room.setWidth(std::min(room.width(), widest / UnitsPerMm + 0.01));
            }
            Placed p = b.role == WordRole::Tracks ? tracks(group.first(), room, room.height())
                                                  : text(group.first(), room, room.height());
            p.place(b.position);
            return;
        }
        // Fixed sizes first; blocks that fit share what is left.
        const double gaps = BlockGapMm * (group.size() - 1);
        double fixedMm = 0;
        int fitting = 0;
        QList<Placed> placed(group.size());
        for (int g = 0; g < group.size(); ++g) {
            const WordBlock &b = m_words.blocks[group[g]];
            if (b.fits()) {
                ++fitting;
                continue;
            }
            placed[g] = b.role == WordRole::Tracks ? tracks(group[g], inner, inner.height())
                                                   : text(group[g], inner, inner.height());
            fixedMm += placed[g].heightMm;
        }
        const double share = fitting ? std::max(1.0, (inner.height() - fixedMm - gaps) / fitting) : 0;
        for (int g = 0; g < group.size(); ++g) {
            const WordBlock &b = m_words.blocks[group[g]];
            if (b.fits())
                placed[g] = b.role == WordRole::Tracks ? tracks(group[g], inner, share) : text(group[g], inner, share);
        }
        double total = gaps;
        for (const Placed &p : placed)
            total += p.heightMm;
        double y = anchor == WordAnchor::Top      ? inner.top()
                   : anchor == WordAnchor::Bottom ? inner.bottom() - total
                                                  : inner.center().y() - total / 2;
        for (Placed &p : placed) {
            p.place(QPointF(inner.left(), y));
            y += p.heightMm + BlockGapMm;
        }
    }

    // Spine text on every spine, centred across it; on a kind with two
    // spines the second reads the other way, as bought inlays do.
    void spine(int index)
    {
        const WordBlock &b = m_words.blocks[index];
        QList<QRectF> spines;
        for (const CoverPanel &p : m_panels)
            if (p.role == PanelRole::Spine)
                spines.append(p.mm);
        if (spines.isEmpty())
            return;
        const QString text = QString(b.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        const QRectF first = spines.first();
        const double acrossMm = first.width() - 2 * (SpineInsetMm + SpineSlackMm);
        const double alongMm = first.height() - 2 * PanelInsetMm;
        const QFont reference = fontFor(b, ReferencePt);
        const Line ref = shapeLine(text, reference);
        const double refPt = actualPt(reference);
        double pt = b.sizePt;
        if (b.fits() && ref.width > 0) {
            const double byWidth = alongMm * UnitsPerMm / ref.width * refPt;
            const double byHeight = acrossMm * UnitsPerMm / ref.height() * refPt;
            pt = std::min({byWidth, byHeight, LargestFitPt}) * 0.995;
            if (pt < SmallestFitPt) {
                m_result.sizesPt[index] = pt;
                unfit(index, 1);
                return;
            }
        }
        const QFont font = fontFor(b, pt);
        m_result.sizesPt[index] = actualPt(font);
        auto line = std::make_shared<Line>(shapeLine(text, font));
        if (line->height() / UnitsPerMm > acrossMm + 0.01 || line->width / UnitsPerMm > alongMm + 0.01) {
            unfit(index, 1);
            return;
        }
        m_keepLines.push_back(line);
        const double widthMm = line->width / UnitsPerMm;
        const double ascentMm = line->ascent / UnitsPerMm;
        const double descentMm = line->descent / UnitsPerMm;
        const double middle = (descentMm - ascentMm) / 2; // the line box's middle, from the baseline
        for (int s = 0; s < spines.size(); ++s) {
            const QRectF spine = spines[s];
            const bool down = (m_reads == SpineReads::TopToBottom) == (s % 2 == 0);
            const double cx = spine.center().x();
            const double top = spine.top() + PanelInsetMm;
            const double bottom = spine.bottom() - PanelInsetMm;
            // Where the text starts along the spine, reading its way.
            double startFromTop = (top + bottom) / 2 - widthMm / 2;
            if (b.anchor == WordAnchor::Top)
                startFromTop = top;
            else if (b.anchor == WordAnchor::Bottom)
                startFromTop = bottom - widthMm;
            // Layout units, baseline at the origin, then turned a quarter.
            const QTransform toBaseline = QTransform::fromTranslate(0, -line->ascent)
                                          * QTransform::fromScale(1 / UnitsPerMm, 1 / UnitsPerMm);
            const QTransform turn = down ? QTransform(0, 1, -1, 0, cx + middle, startFromTop)
                                         : QTransform(0, -1, 1, 0, cx - middle, startFromTop + widthMm);
            emitRuns(*line->layout, 0, int(text.size()), toBaseline * turn, b, m_result.words, index);
        }
    }

    CoverKind m_kind;
    const CoverWords &m_words;
    SpineReads m_reads;
    QList<CoverPanel> m_panels;
    Result m_result;
    std::vector<std::shared_ptr<Wrapped>> m_keep;
    std::vector<std::shared_ptr<Line>> m_keepLines;
};

} // namespace

Result layOut(CoverKind kind, const CoverWords &words, SpineReads reads)
{
    return Layouter(kind, words, reads).run();
}

void paint(QPainter &painter, const LaidOutWords &words, const QTransform &mmToDevice)
{
    words.paint(painter, mmToDevice);
}

} // namespace WordLayout
