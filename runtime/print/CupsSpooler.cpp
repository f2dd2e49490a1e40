#include "CupsSpooler.h"

#include "CupsDestinations.h"

#include <cstring>

bool CupsSpooler::OpenPrinter(const QString &name, Handle *handle, std::uint32_t)
{
    if (!handle || name.isEmpty() || !CupsDestinations::find(name))
        return false;
    *handle = m_next++;
    m_open.insert(*handle, name);
    return true;
}

bool CupsSpooler::GetPrinter(Handle handle, int level, void *buffer, std::uint32_t bufferSize,
                             std::uint32_t *bytesNeeded)
{
    if (level != 5 || !m_open.contains(handle))
        return false;
    const auto d = CupsDestinations::find(m_open.value(handle));
    if (!d)
        return false;
    PRINTER_INFO_5 info;
    info.pPrinterName = d->name;
    info.pPortName = d->deviceUri;
    info.Attributes = d->isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0;
    info.DeviceNotSelectedTimeout = 15000;
    info.TransmissionRetryTimeout = 45000;
    const QByteArray record = layOutInfo5(info);
    if (bytesNeeded)
        *bytesNeeded = static_cast<std::uint32_t>(record.size());
    if (!buffer || bufferSize < static_cast<std::uint32_t>(record.size()))
        return false;
    std::memcpy(buffer, record.constData(), static_cast<size_t>(record.size()));
    return true;
}

bool CupsSpooler::SetPrinter(Handle handle, int level, const PRINTER_INFO_5 &info, int command)
{
    if (level != 5 || command != 0 || !m_open.contains(handle))
        return false;
    if (!(info.Attributes & PRINTER_ATTRIBUTE_DEFAULT))
        return CupsDestinations::find(m_open.value(handle)).has_value();
    return CupsDestinations::setUserDefault(m_open.value(handle));
}

bool CupsSpooler::ClosePrinter(Handle handle)
{
    return m_open.remove(handle) > 0;
}
