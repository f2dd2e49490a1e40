#pragma once

#include "Spooler.h"

#include <QHash>

// The spooler's printer records over CUPS destinations. Level 5 reports the
// destination's device URI as its port and the default attribute when it is
// the user's default; setting that attribute makes it the user's default.
class CupsSpooler : public Spooler
{
public:
    bool OpenPrinter(const QString &name, Handle *handle, std::uint32_t desiredAccess) override;
    bool GetPrinter(Handle handle, int level, void *buffer, std::uint32_t bufferSize,
                    std::uint32_t *bytesNeeded) override;
    bool SetPrinter(Handle handle, int level, const PRINTER_INFO_5 &info, int command) override;
    bool ClosePrinter(Handle handle) override;

    int openHandles() const { return m_open.size(); }

private:
    QHash<Handle, QString> m_open;
    Handle m_next = 1;
};
