#pragma once

#include "CoverCatalogue.h"
#include "CoverEditor.h"
#include "FitModeSettings.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <optional>

class QMenu;
class QMimeData;
class QUrl;
class frmcovercreator;

// The ways into a cover slot besides the browser: a file dropped on the slot
// or on its tab's header, Ctrl+V and the slot's context menu ("Stretch",
// "Fit", "Fill", "Paste"). A picture that is refused leaves the slot as it
// was and says why over it, as a browser load does. The Scan tab takes
// nothing from here, as it takes nothing from the browser.
class SlotPictures : public QObject
{
    Q_OBJECT
public:
    explicit SlotPictures(frmcovercreator &window);

    // Loads what a drop or the clipboard holds into the kind's slot: an album
    // folder or CUE sheet (read into the whole set by the album menu), a local
    // picture file (the first, when there are several; read off the window's
    // thread, the slot told how it went when it ends), else an image. True
    // when a picture went in or a load began. Remote addresses are never fetched.
    bool takeFrom(const QMimeData *data, CoverKind kind);
    // Ctrl+V: into the slot of the open cover tab.
    void paste();

    QMenu *menuFor(CoverKind kind) const { return m_menus[size_t(CoverCatalogue::index(kind))]; }
    void setFitMode(CoverKind kind, FitMode mode);
    const FitModeSettings &settings() const { return m_settings; }

    // "Edit Cover...": the kind's cover editor, opened or brought forward.
    CoverEditor *editCover(CoverKind kind);
    CoverEditor *editorFor(CoverKind kind) const { return m_editors[size_t(CoverCatalogue::index(kind))]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *buildMenu(CoverKind kind);
    std::optional<CoverKind> kindOfSlot(QObject *watched) const;
    std::optional<CoverKind> kindOfTab(int tab) const;
    static bool offers(const QMimeData *data);

    frmcovercreator &m_window;
    FitModeSettings m_settings;
    std::array<QMenu *, CoverCatalogue::KindCount> m_menus{};
    std::array<QPointer<CoverEditor>, CoverCatalogue::KindCount> m_editors{};
};
