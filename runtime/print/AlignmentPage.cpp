#include "AlignmentPage.h"

#include "SheetPainter.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace AlignmentPage {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double LineWidthPoints = 0.35;

class Drawing
{
public:
    Drawing(QPainter &painter, const SheetGeometry &sheet) : p(painter), s(sheet) {}

    double mm(double v) const { return v / MmPerInch * s.dpi; }
    // A point in millimetres from the printable area's top-left.
    QPointF at(double x, double y) const { return s.printable.topLeft() + QPointF(mm(x), mm(y)); }

    void line(QPointF a, QPointF b) { p.drawLine(QLineF(a, b)); }

    void setTextHeight(double heightMm)
    {
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(mm(heightMm)))));
        p.setFont(font);
    }
    // Text whose box of `widthMm` x `heightMm` has the given top-left, turned
    // a quarter anticlockwise about it when `upright` is false.
    void text(QPointF topLeft, double widthMm, double heightMm, int align, const QString &what,
              bool turned = false)
    {
        p.save();
        p.translate(topLeft);
        if (turned)
            p.rotate(-90);
        p.drawText(QRectF(0, 0, mm(widthMm), mm(heightMm)), align | Qt::TextDontClip, what);
        p.restore();
    }

    QPainter &p;
    const SheetGeometry &s;
};

double floorTo(double v) { return std::floor(v + 1e-9); }

} // namespace

QString label(double offsetMm)
{
    const long halves = std::lround(offsetMm * 2);
    if (halves == 0)
        return QStringLiteral("0");
    const QString sign = halves > 0 ? QStringLiteral("+") : QStringLiteral("-");
    const long a = std::labs(halves);
    return sign + (a % 2 == 0 ? QString::number(a / 2) : QStringLiteral("%1.5").arg(a / 2));
}

void paint(QPainter &painter, const SheetGeometry &sheet, const QString &printerName)
{
    Drawing d(painter, sheet);
    painter.save();
    painter.setClipRect(sheet.printable);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black, LineWidthPoints / 72.0 * sheet.dpi, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    const double widthMm = sheet.printable.width() / sheet.dpi * MmPerInch;
    const double heightMm = sheet.printable.height() / sheet.dpi * MmPerInch;
    const double leftMm = sheet.printable.left() / sheet.dpi * MmPerInch;
    const double topMm = sheet.printable.top() / sheet.dpi * MmPerInch;

    // The cross: the printer's origin as it should land.
    const double c = CrossAtMm;
    d.line(d.at(c - CrossArmMm, c), d.at(c + CrossArmMm, c));
    d.line(d.at(c, c - CrossArmMm), d.at(c, c + CrossArmMm));

    // Two rulers from the cross, in whole millimetres, as far as the page allows.
    const int acrossMm = static_cast<int>(floorTo(std::min(190.0, widthMm - c - 8)));
    const int downMm = static_cast<int>(floorTo(std::min(250.0, heightMm - c - 8)));
    d.setTextHeight(2.2);
    if (acrossMm > 0) {
        d.line(d.at(c, c), d.at(c + acrossMm, c));
        for (int i = 1; i <= acrossMm; ++i) {
            const double tick = i % 10 == 0 ? RulerTenMm : i % 5 == 0 ? RulerFiveMm : RulerTickMm;
            d.line(d.at(c + i, c), d.at(c + i, c + tick));
            if (i % 10 == 0)
                d.text(d.at(c + i - 4, c + RulerTenMm + 0.5), 8, 3, Qt::AlignHCenter | Qt::AlignTop, QString::number(i));
        }
    }
    if (downMm > 0) {
        d.line(d.at(c, c), d.at(c, c + downMm));
        for (int i = 1; i <= downMm; ++i) {
            const double tick = i % 10 == 0 ? RulerTenMm : i % 5 == 0 ? RulerFiveMm : RulerTickMm;
            d.line(d.at(c, c + i), d.at(c + tick, c + i));
            if (i % 10 == 0)
                d.text(d.at(c + RulerTenMm + 0.5, c + i - 1.5), 8, 3, Qt::AlignLeft | Qt::AlignVCenter, QString::number(i));
        }
    }

    // The square: its printed sides give the scale.
    const double q = SquareAtMm;
    const double side = SquareSideMm;
    d.line(d.at(q, q), d.at(q + side, q));
    d.line(d.at(q + side, q), d.at(q + side, q + side));
    d.line(d.at(q + side, q + side), d.at(q, q + side));
    d.line(d.at(q, q + side), d.at(q, q));

    d.setTextHeight(3);
    const QString title = printerName.isEmpty() ? QStringLiteral("Kovra 2 alignment page")
                                                : QStringLiteral("Kovra 2 alignment page for %1").arg(printerName);
    d.text(d.at(q + 4, q + 4), side - 8, 5, Qt::AlignLeft | Qt::AlignTop, title);
    d.text(d.at(q + 4, q + 10), side - 8, 20, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
           QStringLiteral("The cross should lie %1 mm from the paper's left edge and %2 mm from its top edge. "
                          "Each side of this square should measure 100 mm.")
               .arg(leftMm + c, 0, 'f', 1)
               .arg(topMm + c, 0, 'f', 1));

    // The reading scales, about the paper's true centre.
    const int steps = static_cast<int>(std::lround(ReadingLimitMm / ReadingStepMm));
    const QPointF centre = sheet.page.center();
    const double rowTop = sheet.printable.top() + d.mm(RowAtMm);
    const double columnLeft = sheet.printable.left() + d.mm(ColumnAtMm);
    // Labels large enough to read on paper are wider than the 0.5 mm between
    // marks: only the whole millimetres are labelled, taking turns on either
    // side of the scale, so that labels on one side stand 2 mm apart.
    const double labelMm = ReadingLabelMm;
    const double labelLengthMm = 5; // "+5" and "-4" with room; the caption beside the column starts 10 mm out
    d.setTextHeight(labelMm);
    for (int k = -steps; k <= steps; ++k) {
        const double offset = k * ReadingStepMm;
        const bool whole = k % 2 == 0;
        const bool before = k % 4 == 0; // above the row, left of the column
        const double length = whole ? WholeMarkMm : HalfMarkMm;
        const QString text = label(offset);

        // Folded left edge on right edge, the fold runs through the mark to enter.
        const double x = centre.x() + d.mm(offset);
        d.line(QPointF(x, rowTop), QPointF(x, rowTop + d.mm(length)));
        if (whole && before)
            d.text(QPointF(x - d.mm(labelMm / 2), rowTop - d.mm(0.5)), labelLengthMm, labelMm,
                   Qt::AlignLeft | Qt::AlignVCenter, text, true);
        else if (whole)
            d.text(QPointF(x - d.mm(labelMm / 2), rowTop + d.mm(WholeMarkMm + 0.5 + labelLengthMm)), labelLengthMm,
                   labelMm, Qt::AlignRight | Qt::AlignVCenter, text, true);

        // Folded top edge on bottom edge, the same for the vertical offset.
        const double y = centre.y() + d.mm(offset);
        d.line(QPointF(columnLeft, y), QPointF(columnLeft + d.mm(length), y));
        if (whole && before)
            d.text(QPointF(columnLeft - d.mm(0.5 + labelLengthMm), y - d.mm(labelMm / 2)), labelLengthMm, labelMm,
                   Qt::AlignRight | Qt::AlignVCenter, text);
        else if (whole)
            d.text(QPointF(columnLeft + d.mm(WholeMarkMm + 0.5), y - d.mm(labelMm / 2)), labelLengthMm, labelMm,
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    d.setTextHeight(2.5);
    d.text(QPointF(centre.x() - d.mm(30), rowTop - d.mm(9)), 60, 3.5, Qt::AlignHCenter | Qt::AlignBottom,
           QStringLiteral("Horizontal offset: fold left edge on right edge"));
    d.text(QPointF(columnLeft + d.mm(10), centre.y() - d.mm(8)), 50, 16, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
           QStringLiteral("Vertical offset: fold top edge on bottom edge"));

    painter.restore();
}

} // namespace AlignmentPage
