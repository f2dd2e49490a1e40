#include "SystemPrinters.h"

#include "CupsDestinations.h"

int SystemPrinters::count() const
{
    m_names.clear();
    for (const auto &d : CupsDestinations::all())
        m_names.append(d.name);
    m_read = true;
    return m_names.size();
}

QString SystemPrinters::deviceName(int index) const
{
    if (!m_read)
        count();
    return index >= 0 && index < m_names.size() ? m_names.at(index) : QString();
}
