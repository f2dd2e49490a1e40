#pragma once

#include "CoverCatalogue.h"

#include <QObject>

#include <array>

class CheckBox;
class QPushButton;

// The click rules of the eight print check boxes: the jewel-case inserts may
// be printed together, every other cover only alone, and Print is enabled
// while something is chosen. Each rule reads the boxes as they are when it
// runs; every value it writes goes through the box's own Click, so clearing
// a ticked box runs that box's rule inside the writing one.
class PrintOptionRules : public QObject
{
    Q_OBJECT
public:
    PrintOptionRules(const std::array<CheckBox *, CoverCatalogue::KindCount> &boxes, QPushButton *cmdPrint,
                     QObject *parent);

    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Check4_Click();
    void Check5_Click();
    void Check6_Click();
    void Check7_Click();
    void Check8_Click();

private:
    CheckBox *Check(int number) const;
    void cdCaseRule(int number);
    void standaloneRule(int number);

    std::array<CheckBox *, CoverCatalogue::KindCount> m_boxes;
    QPushButton *m_cmdPrint;
};
