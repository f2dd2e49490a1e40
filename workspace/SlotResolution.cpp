#include "SlotResolution.h"

#include "ImageControl.h"
#include "Picture.h"
#include "Resolution.h"

#include <QAccessible>

namespace SlotResolution {

QString toolTip(const QString &base, const Picture &picture, const QSizeF &coverTwips, FitMode fit)
{
    const double dpi = picture.isNull() ? 0 : Resolution::dpiOnCover(picture.size(), coverTwips, fit);
    if (dpi <= 0)
        return base;
    QString head = base;
    if (head.endsWith(QLatin1Char('.')))
        head.chop(1);
    return QStringLiteral("%1, %2.").arg(head, Resolution::words(dpi));
}

void show(ImageControl *slot, const QString &base, const Picture &picture, const QSizeF &coverTwips, FitMode fit)
{
    slot->setToolTip(toolTip(base, picture, coverTwips, fit));
    const double dpi = picture.isNull() ? 0 : Resolution::dpiOnCover(picture.size(), coverTwips, fit);
    const QString words = dpi > 0 ? Resolution::words(dpi) : QString();
    if (slot->accessibleDescription() == words)
        return;
    slot->setAccessibleDescription(words);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(slot, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace SlotResolution
