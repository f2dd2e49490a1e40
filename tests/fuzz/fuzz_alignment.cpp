// The alignment settings on any printer names and values: a name's key part
// decodes back to the name and holds nothing that would end a key or a
// section in kovra2.ini; what is written for one printer reads back as it was
// settled (or the write is refused) and is not disturbed by a write for
// another printer.
//
// Input: two printer names (NUL apart), then four eight-byte doubles for
// each printer, then text tried as an encoded name.

#include "AlignmentSettings.h"
#include "FuzzSupport.h"
#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

double number(fuzz::Input &in)
{
    const QByteArray b = in.bytes(8).leftJustified(8, '\0');
    double v;
    std::memcpy(&v, b.constData(), 8);
    return v;
}

PrinterAdjustment adjustment(fuzz::Input &in)
{
    PrinterAdjustment a;
    a.rightMm = number(in);
    a.downMm = number(in);
    a.scaleXPercent = number(in);
    a.scaleYPercent = number(in);
    return a;
}

QByteArray text(const PrinterAdjustment &a)
{
    return QByteArray::number(a.rightMm, 'g', 17) + " " + QByteArray::number(a.downMm, 'g', 17) + " "
           + QByteArray::number(a.scaleXPercent, 'g', 17) + " " + QByteArray::number(a.scaleYPercent, 'g', 17);
}

void checkName(const QString &name)
{
    const QString key = AlignmentSettings::encodeName(name);
    for (QChar c : key)
        fuzz::check(c != QLatin1Char('=') && c != QLatin1Char(']') && c != QLatin1Char('[') && c != QLatin1Char('\n')
                        && c != QLatin1Char('\r') && c != QLatin1Char(';') && c.unicode() > 32 && c.unicode() < 127,
                    "a key part holds only safe characters", key.toUtf8());
    fuzz::check(AlignmentSettings::decodeName(key) == name, "a key part decodes back to its name", key.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qputenv("XDG_CONFIG_HOME", fuzz::scratch().toLocal8Bit());
    // The user's own file, never one beside the fuzz target.
    SettingsLocation::setFolderWritableForTests([](const QString &) { return false; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QString first = QString::fromUtf8(in.field());
    const QString second = QString::fromUtf8(in.field());
    const PrinterAdjustment a = adjustment(in), b = adjustment(in);
    const QString stray = QString::fromUtf8(in.rest());
    if (first.size() > 300 || second.size() > 300)
        return 0;

    checkName(first);
    checkName(second);
    // A key part no printer could have: any name it gives is one that encodes safely.
    const QString decoded = AlignmentSettings::decodeName(stray);
    if (!decoded.isEmpty())
        checkName(decoded);

    QFile::remove(SettingsLocation::userFile());
    const bool wroteA = AlignmentSettings::setAdjustmentFor(first, a);
    fuzz::check(wroteA != first.isEmpty(), "a named printer's values are written", first.toUtf8());
    const bool wroteB = AlignmentSettings::setAdjustmentFor(second, b);
    const PrinterAdjustment readA = AlignmentSettings::adjustmentFor(first);
    if (wroteA && first != second)
        fuzz::check(readA == AlignmentSettings::settled(a), "values read back as written",
                    text(readA) + " for " + text(AlignmentSettings::settled(a)));
    if (wroteB)
        fuzz::check(AlignmentSettings::adjustmentFor(second) == AlignmentSettings::settled(b),
                    "the last values written read back", text(AlignmentSettings::settled(b)));
    return 0;
}
