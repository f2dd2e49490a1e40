#include "CupsProfile.h"

#include "CupsDestinations.h"

namespace {

bool is(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString driverOf(const CupsDestinations::Destination &d)
{
    QString driver = d.makeAndModel;
    driver.replace(QLatin1Char(','), QLatin1Char(' '));
    return driver.trimmed().isEmpty() ? QStringLiteral("CUPS") : driver;
}

QString portOf(const CupsDestinations::Destination &d)
{
    QString port = d.deviceUri;
    port.replace(QLatin1Char(','), QLatin1String("%2C"));
    return port.isEmpty() ? QStringLiteral("cups:") + d.name : port;
}

QString cut(const QString &value, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    // The value is the text before the first NUL, as from a C buffer.
    const QString text = value.section(QChar(0), 0, 0);
    return text.left(bufferSize - 1);
}

} // namespace

QString CupsProfile::GetProfileString(const QString &section, const QString &key, const QString &defaultValue,
                                      int bufferSize)
{
    QString value = defaultValue;
    if (is(section, "windows") && is(key, "device")) {
        if (const auto d = CupsDestinations::userDefault())
            value = d->name + QLatin1Char(',') + driverOf(*d) + QLatin1Char(',') + portOf(*d);
    } else if (is(section, "PrinterPorts") && !key.isEmpty()) {
        std::optional<CupsDestinations::Destination> found;
        for (const auto &d : CupsDestinations::all()) {
            if (d.name == key) {
                found = d;
                break;
            }
            if (!found && d.name.compare(key, Qt::CaseInsensitive) == 0)
                found = d;
        }
        if (found)
            value = driverOf(*found) + QLatin1Char(',') + portOf(*found) + QStringLiteral(",15,45");
    }
    return cut(value, bufferSize);
}

bool CupsProfile::WriteProfileString(const QString &section, const QString &key, const QString &value)
{
    if (!is(section, "windows") || !is(key, "device"))
        return false;
    return CupsDestinations::setUserDefault(value.section(QLatin1Char(','), 0, 0));
}

void CupsProfile::BroadcastSettingChange(const QString &)
{
}
