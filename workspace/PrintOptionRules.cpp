#include "PrintOptionRules.h"

#include "CheckBox.h"
#include "PrintGroups.h"

#include <QPushButton>

namespace {
constexpr int LastBox = 8; // SLIM

// Whether box `number` (1-based, tab order) is one of the kinds that print alone.
bool printsAlone(int number)
{
    return !PrintGroups::isCdInsert(CoverCatalogue::kinds()[static_cast<size_t>(number - 1)]);
}
} // namespace

PrintOptionRules::PrintOptionRules(const std::array<CheckBox *, CoverCatalogue::KindCount> &boxes,
                                   QPushButton *cmdPrint, QObject *parent)
    : QObject(parent)
    , m_boxes(boxes)
    , m_cmdPrint(cmdPrint)
{
    using Rule = void (PrintOptionRules::*)();
    constexpr Rule rules[CoverCatalogue::KindCount] = {
        &PrintOptionRules::Check1_Click, &PrintOptionRules::Check2_Click, &PrintOptionRules::Check3_Click,
        &PrintOptionRules::Check4_Click, &PrintOptionRules::Check5_Click, &PrintOptionRules::Check6_Click,
        &PrintOptionRules::Check7_Click, &PrintOptionRules::Check8_Click,
    };
    for (int i = 0; i < CoverCatalogue::KindCount; ++i)
        connect(m_boxes[static_cast<size_t>(i)], &CheckBox::Click, this, rules[i]);
}

CheckBox *PrintOptionRules::Check(int number) const
{
    return m_boxes[static_cast<size_t>(number - 1)];
}

void PrintOptionRules::Check1_Click() { cdCaseRule(1); }
void PrintOptionRules::Check2_Click() { cdCaseRule(2); }
void PrintOptionRules::Check3_Click() { cdCaseRule(3); }
void PrintOptionRules::Check4_Click() { standaloneRule(4); }
void PrintOptionRules::Check5_Click() { standaloneRule(5); }
void PrintOptionRules::Check6_Click() { standaloneRule(6); }
void PrintOptionRules::Check7_Click() { standaloneRule(7); }
void PrintOptionRules::Check8_Click() { standaloneRule(8); }

void PrintOptionRules::cdCaseRule(int number)
{
    bool anyTicked = false;
    for (int i = 1; i <= LastBox; ++i)
        anyTicked = anyTicked || (!printsAlone(i) && Check(i)->Value() == 1);
    if (anyTicked) {
        for (int i = 1; i <= LastBox; ++i)
            if (printsAlone(i))
                Check(i)->setValue(0);
        for (int i = 1; i <= LastBox; ++i)
            if (printsAlone(i))
                Check(i)->setEnabled(false);
        m_cmdPrint->setEnabled(true);
    } else {
        // Front's rule has always left SLIM's value alone; a settings file with
        // Front and SLIM ticked relies on it to end on SLIM.
        const int lastCleared = number == 1 ? LastBox - 1 : LastBox;
        for (int i = 1; i <= lastCleared; ++i)
            if (printsAlone(i))
                Check(i)->setValue(0);
        for (int i = 1; i <= LastBox; ++i)
            if (printsAlone(i))
                Check(i)->setEnabled(true);
        m_cmdPrint->setEnabled(false);
    }
}

void PrintOptionRules::standaloneRule(int number)
{
    const bool ticked = Check(number)->Value() == 1;
    for (int i = 1; i <= LastBox; ++i)
        if (i != number)
            Check(i)->setValue(0);
    for (int i = 1; i <= LastBox; ++i)
        if (i != number)
            Check(i)->setEnabled(!ticked);
    m_cmdPrint->setEnabled(ticked);
}
