#include "CheckBox.h"

#include <QProxyStyle>

namespace {

// Boxes placed shorter than the style's check square (the DS and SLIM boxes
// are 195 twips, 13 pixels) would have it cut off; the square shrinks to fit
// the box's height instead, and keeps the style's size wherever it fits.
class FittingIndicatorStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && widget && widget->height() > 0)
            return std::min(size, widget->height());
        return size;
    }
};

} // namespace

CheckBox::CheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
    setTristate(false);
    auto *style = new FittingIndicatorStyle;
    style->setParent(this);
    setStyle(style);
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}
