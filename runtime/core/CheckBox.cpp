#include "CheckBox.h"

CheckBox::CheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
    setTristate(false);
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}
