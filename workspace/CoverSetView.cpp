#include "CoverSetView.h"

#include "CheckBox.h"
#include "CoverLooks.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "SSTab.h"
#include "SheetPlan.h"
#include "SlotResolution.h"
#include "frmcovercreator.h"

#include <optional>

namespace {

std::optional<CoverKind> kindOfTab(int tab)
{
    if (tab < 0 || tab >= CoverCatalogue::KindCount)
        return std::nullopt; // the Scan tab
    return CoverCatalogue::kinds()[size_t(tab)];
}

} // namespace

CoverSetView::CoverSetView(CoverSet &set, frmcovercreator &window)
    : m_set(set)
    , m_window(window)
{
    showAll();
    for (CoverKind kind : CoverCatalogue::kinds()) {
        // A box changed by the user or by the print rules is the set's tick.
        // Its value is read as it is now: a rule run inside this change may
        // already have changed it again, and the older news comes last.
        CheckBox *box = window.checkFor(kind);
        connect(box, &QAbstractButton::toggled, this, [this, kind, box] { m_set.setTicked(kind, box->Value() == 1); });
    }
    connect(window.SSTab1(), &SSTab::Click, this, [this] {
        const int tab = m_window.SSTab1()->Tab();
        m_set.setMoreActive(tab == CoverCatalogue::MoreTab);
        m_set.setActiveKind(kindOfTab(tab));
    });

    connect(&set, &CoverSet::pictureChanged, this, [this](CoverKind kind) {
        m_window.slotFor(kind)->setPicture(m_set.picture(kind));
        showResolution(kind);
    });
    connect(&set, &CoverSet::fitModeChanged, this, [this](CoverKind kind, FitMode mode) {
        m_window.slotFor(kind)->setFitMode(mode);
        showResolution(kind);
    });
    // The slot draws the cover as it prints: its placement and words live in the kind's extra.
    connect(&set, &CoverSet::extraChanged, this, [this](CoverKind kind) { showLook(kind); });
    connect(&set, &CoverSet::setExtraChanged, this, [this] {
        for (CoverKind kind : CoverCatalogue::kinds())
            showLook(kind);
    });
    // Through the box's own value, so that its print rule runs as for a click.
    connect(&set, &CoverSet::tickedChanged, this,
            [this](CoverKind kind, bool on) { m_window.checkFor(kind)->setValue(on ? 1 : 0); });
    connect(&set, &CoverSet::activeKindChanged, this, [this](std::optional<CoverKind> kind) {
        m_window.SSTab1()->setTab(kind                   ? CoverCatalogue::index(*kind)
                                  : m_set.isMoreActive() ? CoverCatalogue::MoreTab
                                                         : CoverCatalogue::ScanTab);
    });
}

void CoverSetView::showResolution(CoverKind kind)
{
    SlotResolution::show(m_window.slotFor(kind), QStringLiteral("Cover image."), m_set.picture(kind),
                         CoverSizes::size(kind), m_set.fitMode(kind));
}

void CoverSetView::showAll()
{
    for (CoverKind kind : CoverCatalogue::kinds()) {
        ImageControl *slot = m_window.slotFor(kind);
        slot->setPicture(m_set.picture(kind));
        slot->setFitMode(m_set.fitMode(kind));
        showResolution(kind);
        showLook(kind);
        m_window.checkFor(kind)->setValue(m_set.isTicked(kind) ? 1 : 0);
    }
    m_window.SSTab1()->setTab(m_set.activeKind() ? CoverCatalogue::index(*m_set.activeKind()) : CoverCatalogue::ScanTab);
}

void CoverSetView::showLook(CoverKind kind)
{
    m_window.slotFor(kind)->setLook(CoverLooks::of(m_set, kind));
}
