#pragma once

#include <QString>
#include <QtGlobal>

class QLocale;
struct SystemTime;

// How the system information window writes what it reads.
namespace ComputerInfoFormat {

// "<n> mega bytes" above 1,048,576 bytes, "<n> kilo bytes" above 1024, else "<n> bytes"; fractions dropped.
QString totalMemory(quint64 totalBytes);
QString memoryLoad(quint32 percent);                   // "7%"
QString platform(quint32 platformId);                  // Windows families by id, else "Unknown"
// Linux with its distribution, "Linux (Debian GNU/Linux 12 (bookworm))";
// the other ids as above.
QString platform(quint32 platformId, const QString &distribution);
QString version(quint32 major, quint32 minor);         // "4.10"
QString time(const SystemTime &t);                     // "09:05:03"
QString date(const SystemTime &t);                     // "Tuesday, 03-05-2024"
QString driveType(int type);
QString serial(quint32 serialNumber);                  // unsigned decimal, no separators
// The pattern "###,###,###,##0": whole number, the locale's thousands separator between every group of three.
QString thousands(quint64 value, const QLocale &locale);
QString bytes(quint64 value, const QLocale &locale);   // thousands(...) + " bytes"

// The fit rule: a label wider than the room left in its frame is cut to the room.
bool needsCut(int roomTwips, int labelWidthTwips);

} // namespace ComputerInfoFormat
