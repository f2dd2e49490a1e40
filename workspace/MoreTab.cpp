#include "MoreTab.h"

#include "Cases.h"
#include "CheckBox.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "PlacedControl.h"
#include "SSTab.h"
#include "SlotResolution.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

const QString SlotTip = QStringLiteral("Cover image.");

const CaseKind *kindOf(const QString &key)
{
    return Cases::installed().kind(key);
}

} // namespace

QString MoreTab::tickCaption(const QString &kindName)
{
    return QStringLiteral("Print ") + kindName;
}

MoreTab::MoreTab(frmcovercreator &window)
    : QObject(&window)
    , m_window(window)
    , m_set(window.coverSet())
{
    SSTab *tabs = window.SSTab1();
    QWidget *page = tabs->addTab(QStringLiteral("More"));
    page->setObjectName(QStringLiteral("SSTab1Page%1").arg(CoverCatalogue::MoreTab));

    auto *caption = placed(new QLabel(QStringLiteral("&Case:"), page), "lblCase", 120, 510, 600, 285);
    m_case = placed(new QComboBox(page), "cboCase", 720, 480, 3375, 315);
    caption->setBuddy(m_case);
    m_case->setAccessibleName(QStringLiteral("Case"));
    m_case->setToolTip(QStringLiteral("The case, label or user's own kind of cover on this tab."));
    for (const CaseKind *kind : Cases::installed().moreKinds())
        m_case->addItem(kind->name, kind->key);

    m_tick = placed(new CheckBox(QString(), page), "chkMore", 4200, 510, 1455, 285);
    m_slot = placed(new ImageControl(page), "ImageMore", 120, 900, 5535, 3825);

    // With no kind beyond the eight (data without them) the tab says so.
    m_none = placed(new QLabel(QStringLiteral("No other cases are installed."), page), "lblNoCases", 120, 900, 5535, 285);
    m_none->setVisible(m_case->count() == 0);
    m_case->setEnabled(m_case->count() > 0);
    m_tick->setEnabled(m_case->count() > 0);

    // Its placement, as on the eight slots: the context menu's fit modes.
    m_slot->setContextMenuPolicy(Qt::ActionsContextMenu);
    const struct { const char *caption; FitMode mode; } modes[] = {
        {"Stretch", FitMode::Stretch}, {"Fit", FitMode::Fit}, {"Fill", FitMode::Fill}};
    auto *group = new QActionGroup(m_slot);
    for (const auto &m : modes) {
        QAction *action = new QAction(QString::fromLatin1(m.caption), m_slot);
        action->setObjectName(QStringLiteral("ImageMoreFit") + QString::fromLatin1(m.caption));
        action->setCheckable(true);
        action->setData(int(m.mode));
        action->setActionGroup(group);
        m_slot->addAction(action);
        const FitMode mode = m.mode;
        connect(action, &QAction::triggered, this, [this, mode] { m_set.setMoreFitMode(m_set.moreKind(), mode); });
    }

    connect(m_case, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            m_set.setMoreKind(m_case->itemData(index).toString());
    });
    connect(m_tick, &QAbstractButton::toggled, this, [this] { m_set.setMoreTicked(m_tick->Value() == 1); });
    connect(&m_set, &CoverSet::moreKindChanged, this, &MoreTab::showKind);
    connect(&m_set, &CoverSet::morePictureChanged, this, [this](const QString &key) {
        if (key == m_set.moreKind())
            showKind();
    });
    connect(&m_set, &CoverSet::moreFitModeChanged, this, [this](const QString &key) {
        if (key == m_set.moreKind())
            showKind();
    });
    connect(&m_set, &CoverSet::moreTickedChanged, this, [this](bool on) {
        m_tick->setValue(on ? 1 : 0);
        tickChanged();
    });
    connect(&m_set, &CoverSet::moreActiveChanged, this, [this, tabs](bool active) {
        if (active)
            tabs->setTab(CoverCatalogue::MoreTab);
    });
    // After the print rules of each box: a ticked box disables this tick.
    for (CoverKind kind : CoverCatalogue::kinds())
        connect(window.checkFor(kind), &QAbstractButton::toggled, this, &MoreTab::followBoxes);

    showKind();
    m_tick->setValue(m_set.isMoreTicked() ? 1 : 0);
    tickChanged();
}

void MoreTab::showKind()
{
    const QString key = m_set.moreKind();
    const int index = m_case->findData(key);
    if (index >= 0 && index != m_case->currentIndex())
        m_case->setCurrentIndex(index);
    const CaseKind *kind = kindOf(key);
    const QString name = kind ? kind->name : QString();
    m_tick->setText(kind ? tickCaption(name) : QStringLiteral("Print"));
    m_tick->setAccessibleName(m_tick->text());
    m_tick->setToolTip(kind ? QStringLiteral("Print the %1 cover alone.").arg(name) : QString());
    m_slot->setAccessibleName(kind ? QStringLiteral("%1 cover image.").arg(name) : SlotTip);
    m_slot->setPicture(m_set.morePicture(key));
    m_slot->setFitMode(m_set.moreFitMode(key));
    for (QAction *action : m_slot->actions())
        action->setChecked(action->data().toInt() == int(m_set.moreFitMode(key)));
    SlotResolution::show(m_slot, SlotTip, m_set.morePicture(key), kind ? kind->size : QSizeF(), m_set.moreFitMode(key));
}

void MoreTab::tickChanged()
{
    const bool on = m_set.isMoreTicked();
    QPushButton *print = m_window.cmdPrint();
    if (on) {
        // Prints alone: the eight are cleared (their rules run) and then held.
        m_clearing = true;
        for (CoverKind kind : CoverCatalogue::kinds())
            m_window.checkFor(kind)->setValue(0);
        for (CoverKind kind : CoverCatalogue::kinds())
            m_window.checkFor(kind)->setEnabled(false);
        m_clearing = false;
        print->setEnabled(true);
    } else {
        bool any = false;
        for (CoverKind kind : CoverCatalogue::kinds())
            any = any || m_window.checkFor(kind)->Value() == 1;
        if (!any) {
            for (CoverKind kind : CoverCatalogue::kinds())
                m_window.checkFor(kind)->setEnabled(true);
            print->setEnabled(false);
        }
    }
}

void MoreTab::followBoxes()
{
    if (m_clearing)
        return;
    bool any = false;
    for (CoverKind kind : CoverCatalogue::kinds())
        any = any || m_window.checkFor(kind)->Value() == 1;
    m_tick->setEnabled(!any && m_case->count() > 0);
}
