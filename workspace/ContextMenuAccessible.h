#pragma once

#include <QAccessibleWidget>

class QMenu;

// A widget's accessible face with its context menu as its last child. Qt
// lists a popup menu only below the menu bar item or menu that opens it, so
// a menu a plain widget opens is otherwise nowhere in the tree a screen
// reader walks, though it shows on screen.
class ContextMenuAccessible : public QAccessibleWidget
{
public:
    ContextMenuAccessible(QWidget *widget, QMenu *menu);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // Gives `widget` this face, with `menu` (owned elsewhere) as its child.
    static void attach(QWidget *widget, QMenu *menu);

private:
    QMenu *menu() const;
};
