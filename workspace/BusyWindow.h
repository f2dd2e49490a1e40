#pragma once

#include "Screen.h"
#include "frmcovercreator.h"

// While a picture is decoded no command of the window starts and the pointer
// is an hourglass; whatever the load does, both come back.
class BusyWindow
{
public:
    explicit BusyWindow(frmcovercreator &window)
        : m_window(window)
    {
        m_window.setCommandsEnabled(false);
        Screen::setMousePointer(Screen::Hourglass);
    }
    ~BusyWindow()
    {
        m_window.setCommandsEnabled(true);
        Screen::setMousePointer(Screen::Default);
    }
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;

private:
    frmcovercreator &m_window;
};
