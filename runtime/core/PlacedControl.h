#pragma once

#include "Twips.h"

#include <QString>

// Names a control by its designer name and puts it at its place, in twips
// relative to its parent; returns it so that a control is made in one line.
template <typename W>
W *placed(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(Twips::rect(left, top, width, height));
    return widget;
}
