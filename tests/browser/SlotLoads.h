#pragma once

#include "SlotLoader.h"
#include "frmcovercreator.h"

#include <QTest>
#include <QWidget>

// Slots read their files off the window's thread: a test that acts as a
// user waits, as the user would, for the picture to appear.
inline bool waitForLoads(const frmcovercreator &w, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&w] { return !w.slotLoader()->isLoading(); }, timeoutMs);
}

inline bool waitForLoads(const QWidget *inWindow, int timeoutMs = 10000)
{
    const auto *w = qobject_cast<const frmcovercreator *>(inWindow->window());
    return !w || waitForLoads(*w, timeoutMs);
}
