#pragma once

#include <QObject>
#include <QString>

class CheckBox;
class CoverSet;
class ImageControl;
class QComboBox;
class QLabel;
class QWidget;
class frmcovercreator;

// The "More" tab: the kinds of the case data beyond the eight (today's
// cases, disc labels, the user's own), one at a time through its "Case"
// chooser. Each kind keeps its own picture in the cover set; the tab's own
// tick prints the chosen kind alone, as DVD prints, so while it is ticked
// the eight boxes of "Print Options" are clear and disabled, and while one
// of them is ticked the tab's tick is disabled.
class MoreTab : public QObject
{
    Q_OBJECT
public:
    // Adds the tab (after Scan, so stored tab numbers keep their meaning)
    // and binds it to the window's cover set.
    explicit MoreTab(frmcovercreator &window);

    QComboBox *cboCase() const { return m_case; }
    ImageControl *slot() const { return m_slot; }
    CheckBox *chkMore() const { return m_tick; }

    // The tick's caption for a kind: "Print Slim CD case".
    static QString tickCaption(const QString &kindName);

private:
    void showKind();
    void tickChanged();
    void followBoxes();

    frmcovercreator &m_window;
    CoverSet &m_set;
    QComboBox *m_case = nullptr;
    ImageControl *m_slot = nullptr;
    CheckBox *m_tick = nullptr;
    QLabel *m_none = nullptr;
    bool m_clearing = false; // the tick is clearing the eight boxes
};
