#pragma once

#include "Printer.h"

#include <QStringList>

// The installed printers: the CUPS destinations, in the print system's order.
// Counting reads the list afresh; the names by index come from that reading.
class SystemPrinters : public Printers
{
public:
    int count() const override;
    QString deviceName(int index) const override;

private:
    mutable QStringList m_names;
    mutable bool m_read = false;
};
