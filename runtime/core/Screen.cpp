#include "Screen.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {
int g_pointer = Screen::Default;
}

namespace Screen {

int MousePointer()
{
    return g_pointer;
}

void setMousePointer(int pointer)
{
    if (pointer == g_pointer)
        return;
    if (g_pointer == Hourglass)
        QGuiApplication::restoreOverrideCursor();
    if (pointer == Hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_pointer = pointer == Hourglass ? Hourglass : Default;
}

} // namespace Screen

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
