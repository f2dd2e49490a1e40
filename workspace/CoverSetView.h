#pragma once

#include "CoverCatalogue.h"

#include <QObject>

class CoverSet;
class frmcovercreator;

// Keeps the window's cover slots, print boxes and tabs showing the cover
// set, and hands what the user changes on them back to it: a tick or a tab
// change goes to the set, and whatever the set says changed is drawn. The
// slots only draw; pictures and fit modes reach the set through commands.
// The window owns it beside the set and lets it go first, so that no widget
// going away can reach a set that has gone.
class CoverSetView : public QObject
{
    Q_OBJECT
public:
    CoverSetView(CoverSet &set, frmcovercreator &window);

private:
    void showAll();
    void showResolution(CoverKind kind);
    void showLook(CoverKind kind);

    CoverSet &m_set;
    frmcovercreator &m_window;
};
