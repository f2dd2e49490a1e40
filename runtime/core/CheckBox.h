#pragma once

#include <QCheckBox>

// A two-state check box whose Click follows every change of its value, made by
// the user or in code, at once and also while disabled; setting the value it
// already has raises nothing.
class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(const QString &caption, QWidget *parent = nullptr);

    int Value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value != 0); }

signals:
    void Click();
};
