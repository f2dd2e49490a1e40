#pragma once

#include "OsVersion.h"
#include "Printer.h"
#include "PrinterProfile.h"
#include "Spooler.h"

#include <QMap>
#include <QStringList>

#include <cstring>

// A profile held in memory: sections and keys without regard to case, reads
// cut by the buffer size, writes and broadcasts counted.
class FakeProfile : public PrinterProfile
{
public:
    QString GetProfileString(const QString &section, const QString &key, const QString &defaultValue,
                             int bufferSize) override
    {
        ++reads;
        const QString value = entries.value(section.toLower()).value(key.toLower(), defaultValue);
        return value.left(bufferSize - 1);
    }
    bool WriteProfileString(const QString &section, const QString &key, const QString &value) override
    {
        if (failWrites)
            return false;
        writes.append(section + QLatin1Char('/') + key + QLatin1Char('=') + value);
        entries[section.toLower()][key.toLower()] = value;
        return true;
    }
    void BroadcastSettingChange(const QString &section) override { broadcasts.append(section); }

    void set(const QString &section, const QString &key, const QString &value)
    {
        entries[section.toLower()][key.toLower()] = value;
    }
    QString device() const { return entries.value(QStringLiteral("windows")).value(QStringLiteral("device")); }

    QMap<QString, QMap<QString, QString>> entries;
    QStringList writes;
    QStringList broadcasts;
    int reads = 0;
    bool failWrites = false;
};

class FakeVersion : public OsVersion
{
public:
    FakeVersion(std::uint32_t platform = 2, std::uint32_t major = 6, std::uint32_t minor = 1, std::uint32_t build = 0)
    {
        info.dwPlatformId = platform;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.dwBuildNumber = build;
    }
    bool GetVersionEx(OSVERSIONINFO &out) override
    {
        ++calls;
        if (fail)
            return false;
        out = info;
        return true;
    }
    OSVERSIONINFO info;
    int calls = 0;
    bool fail = false;
};

// Printers with level-5 records; each step can be made to fail; open handles counted.
class FakeSpooler : public Spooler
{
public:
    QMap<QString, PRINTER_INFO_5> printers;
    QMap<Handle, QString> open;
    QList<PRINTER_INFO_5> setRecords;
    int opened = 0;
    bool failGet = false;
    bool failSet = false;

    bool OpenPrinter(const QString &name, Handle *handle, std::uint32_t access) override
    {
        if (!printers.contains(name) || access != PRINTER_ALL_ACCESS)
            return false;
        *handle = static_cast<Handle>(100 + ++opened);
        open.insert(*handle, name);
        return true;
    }
    bool GetPrinter(Handle handle, int level, void *buffer, std::uint32_t size, std::uint32_t *needed) override
    {
        if (!open.contains(handle) || level != 5)
            return false;
        const QByteArray record = layOutInfo5(printers.value(open.value(handle)));
        *needed = static_cast<std::uint32_t>(record.size());
        if (failGet || !buffer || size < *needed)
            return false;
        std::memcpy(buffer, record.constData(), static_cast<size_t>(record.size()));
        return true;
    }
    bool SetPrinter(Handle handle, int level, const PRINTER_INFO_5 &info, int command) override
    {
        if (!open.contains(handle) || level != 5 || command != 0 || failSet)
            return false;
        setRecords.append(info);
        printers[open.value(handle)].Attributes = info.Attributes;
        return true;
    }
    bool ClosePrinter(Handle handle) override { return open.remove(handle) > 0; }
};

class FakePrinters : public Printers
{
public:
    int count() const override { return names.size(); }
    QString deviceName(int index) const override { return names.value(index); }
    QStringList names;
};
