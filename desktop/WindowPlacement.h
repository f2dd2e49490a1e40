#pragma once

class QWidget;

// Raising a window above the others, on Qt's window handles.
namespace WindowPlacement {

// Keeps the window above all ordinary windows, without moving or resizing it.
void MakeTopMost(QWidget *window);
// Gives up the top-most state again.
void MakeNormal(QWidget *window);
// Asks for the window to become the active one. True when the window already
// is, or when the request could be made (the window is shown); the window
// manager grants it afterwards.
bool ForceForegroundWindow(QWidget *window);

// Top-most once, let pending events run, normal again, then to the
// foreground: the window rises above everything once and then behaves as an
// ordinary window.
void BringToFront(QWidget *window);

} // namespace WindowPlacement
