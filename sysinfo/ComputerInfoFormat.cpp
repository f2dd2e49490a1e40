#include "ComputerInfoFormat.h"

#include "SystemQueries.h"

#include <QLocale>

namespace ComputerInfoFormat {

QString totalMemory(quint64 totalBytes)
{
    // Integer division is the floor the rule asks for, exact at any size.
    if (totalBytes > 1048576)
        return QString::number(totalBytes / 1048576) + QStringLiteral(" mega bytes");
    if (totalBytes > 1024)
        return QString::number(totalBytes / 1024) + QStringLiteral(" kilo bytes");
    return QString::number(totalBytes) + QStringLiteral(" bytes");
}

QString memoryLoad(quint32 percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

QString platform(quint32 platformId)
{
    switch (platformId) {
    case 0: return QStringLiteral("Windows 32s on Windows 3.1");
    case 1: return QStringLiteral("Windows 95/98");
    case 2: return QStringLiteral("Windows NT");
    default: return QStringLiteral("Unknown");
    }
}

QString platform(quint32 platformId, const QString &distribution)
{
    if (platformId != PlatformIdLinux)
        return platform(platformId);
    return distribution.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux (%1)").arg(distribution);
}

QString version(quint32 major, quint32 minor)
{
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}

namespace {
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString time(const SystemTime &t)
{
    return twoDigits(t.hour) + QLatin1Char(':') + twoDigits(t.minute) + QLatin1Char(':') + twoDigits(t.second);
}

QString date(const SystemTime &t)
{
    static const char *const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const QString day = t.dayOfWeek >= 0 && t.dayOfWeek <= 6 ? QString::fromLatin1(names[t.dayOfWeek]) : QString();
    return day + QStringLiteral(", ") + twoDigits(t.month) + QLatin1Char('-') + twoDigits(t.day) + QLatin1Char('-')
           + twoDigits(t.year);
}

QString driveType(int type)
{
    switch (type) {
    case DriveRemovable: return QStringLiteral("Removable");
    case DriveFixed: return QStringLiteral("Drive Fixed");
    case DriveRemote: return QStringLiteral("Remote (network) drive");
    case DriveCdRom: return QStringLiteral("Cd-Rom");
    case DriveRamDisk: return QStringLiteral("Ram disk");
    default: return QStringLiteral("Unrecognized");
    }
}

QString serial(quint32 serialNumber)
{
    return QString::number(serialNumber);
}

QString thousands(quint64 value, const QLocale &locale)
{
    const QString digits = QString::number(value);
    const QString separator = locale.groupSeparator();
    QString out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

QString bytes(quint64 value, const QLocale &locale)
{
    return thousands(value, locale) + QStringLiteral(" bytes");
}

bool needsCut(int roomTwips, int labelWidthTwips)
{
    return roomTwips < labelWidthTwips;
}

} // namespace ComputerInfoFormat
