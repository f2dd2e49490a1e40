#include "ContextMenuAccessible.h"

#include <QMenu>
#include <QPointer>

namespace {

constexpr char MenuProperty[] = "kovra2ContextMenu";

QMenu *menuOf(QObject *object)
{
    return qobject_cast<QMenu *>(object->property(MenuProperty).value<QObject *>());
}

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    QMenu *menu = menuOf(object);
    return menu ? new ContextMenuAccessible(static_cast<QWidget *>(object), menu) : nullptr;
}

} // namespace

ContextMenuAccessible::ContextMenuAccessible(QWidget *widget, QMenu *menu)
    : QAccessibleWidget(widget)
{
    Q_UNUSED(menu); // read from the widget each time: the menu may go first
}

QMenu *ContextMenuAccessible::menu() const
{
    QObject *w = object();
    return w ? menuOf(w) : nullptr;
}

int ContextMenuAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + (menu() ? 1 : 0);
}

QAccessibleInterface *ContextMenuAccessible::child(int index) const
{
    const int own = QAccessibleWidget::childCount();
    if (index == own && menu())
        return QAccessible::queryAccessibleInterface(menu());
    return QAccessibleWidget::child(index);
}

int ContextMenuAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (child && child->object() && child->object() == menu())
        return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
}

void ContextMenuAccessible::attach(QWidget *widget, QMenu *menu)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(MenuProperty, QVariant::fromValue<QObject *>(menu));
    // A face Qt made before this one (a name set, an event sent) would stay in its cache.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (face && !dynamic_cast<ContextMenuAccessible *>(face))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}
