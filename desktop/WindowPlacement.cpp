#include "WindowPlacement.h"

#include "Screen.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

void setTopMost(QWidget *window, bool topMost)
{
    if (!window)
        return;
    // On the native window only: QWidget::setWindowFlag would hide the
    // window and build it anew, and the widget's own flags must stay as they
    // are so that a recreated window is an ordinary one.
    if (QWindow *handle = window->window()->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, topMost);
}

} // namespace

namespace WindowPlacement {

void MakeTopMost(QWidget *window)
{
    setTopMost(window, true);
}

void MakeNormal(QWidget *window)
{
    setTopMost(window, false);
}

bool ForceForegroundWindow(QWidget *window)
{
    if (!window)
        return false;
    QWidget *top = window->window();
    if (QApplication::activeWindow() == top)
        return true;
    if (!top->isVisible() || !top->windowHandle())
        return false;
    top->raise();
    top->activateWindow();
    return true;
}

void BringToFront(QWidget *window)
{
    MakeTopMost(window);
    DoEvents();
    MakeNormal(window);
    ForceForegroundWindow(window);
}

} // namespace WindowPlacement
