#pragma once

// The screen's mouse pointer and letting pending events run.
namespace Screen {

enum Pointer { Default = 0, Hourglass = 11 };

int MousePointer();
void setMousePointer(int pointer);

} // namespace Screen

// Lets pending events run once, timers and repaints included.
void DoEvents();
