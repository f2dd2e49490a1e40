#include "AlignmentSettings.h"

#include "SheetPlan.h"

#include "PrivateProfile.h"
#include "SettingsLocation.h"

#include <algorithm>
#include <cmath>

namespace {

const QString Section = QString::fromLatin1(AlignmentSettings::Section);
const QString CutMarksKey = QStringLiteral("CutMarks");
const QString BleedKey = QStringLiteral("Bleed");
const QString BleedMmKey = QStringLiteral("BleedMm");
constexpr int BufferSize = 64;

bool plain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-';
}

QString read(const QString &key)
{
    return Profile::readString(Section, key, QString(), SettingsLocation::readPath(), BufferSize);
}

// A stored number inside [min, max], to `decimals` places; `fallback` otherwise.
double number(const QString &key, double min, double max, int decimals, double fallback)
{
    bool ok = false;
    const double v = read(key).toDouble(&ok); // C locale: "1.5", never "1,5"
    if (!ok || !(v >= min && v <= max))
        return fallback;
    const double unit = std::pow(10.0, decimals);
    return std::round(v * unit) / unit;
}

QString key(const QString &printer, const char *what)
{
    return AlignmentSettings::encodeName(printer) + QLatin1Char('.') + QLatin1String(what);
}

// By whole steps, dividing last, so 7.1 comes back as the 7.1 a user typed.
double roundTo(double v, double perUnit) { return std::round(v * perUnit) / perUnit; }

} // namespace

QString AlignmentSettings::encodeName(const QString &printer)
{
    QString out;
    const QByteArray bytes = printer.toUtf8();
    for (char c : bytes) {
        if (plain(c))
            out.append(QLatin1Char(c));
        else
            out.append(QStringLiteral("%%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

QString AlignmentSettings::decodeName(const QString &encoded)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded[i];
        if (c == QLatin1Char('%')) {
            const QString hex = encoded.mid(i + 1, 2);
            const auto isHex = [](QChar h) { return h.isDigit() || (h.toUpper() >= QLatin1Char('A') && h.toUpper() <= QLatin1Char('F')); };
            if (hex.size() != 2 || !isHex(hex[0]) || !isHex(hex[1]))
                return {};
            const int v = hex.toInt(nullptr, 16);
            bytes.append(static_cast<char>(v));
            i += 2;
        } else if (c.unicode() < 128 && plain(static_cast<char>(c.unicode()))) {
            bytes.append(static_cast<char>(c.unicode()));
        } else {
            return {};
        }
    }
    return QString::fromUtf8(bytes);
}

PrinterAdjustment AlignmentSettings::settled(const PrinterAdjustment &a)
{
    PrinterAdjustment s;
    // A value that is no number keeps its default: "nan" would be written
    // and then read back as the default anyway.
    if (std::isnan(a.rightMm) || std::isnan(a.downMm) || std::isnan(a.scaleXPercent) || std::isnan(a.scaleYPercent)) {
        PrinterAdjustment known = a;
        for (double *v : {&known.rightMm, &known.downMm})
            if (std::isnan(*v))
                *v = 0;
        for (double *v : {&known.scaleXPercent, &known.scaleYPercent})
            if (std::isnan(*v))
                *v = 100;
        return settled(known);
    }
    s.rightMm = std::clamp(roundTo(a.rightMm, 10), -OffsetLimitMm, OffsetLimitMm);
    s.downMm = std::clamp(roundTo(a.downMm, 10), -OffsetLimitMm, OffsetLimitMm);
    s.scaleXPercent = std::clamp(roundTo(a.scaleXPercent, 100), ScaleMinPercent, ScaleMaxPercent);
    s.scaleYPercent = std::clamp(roundTo(a.scaleYPercent, 100), ScaleMinPercent, ScaleMaxPercent);
    // No "-0" in the file or in a comparison with the default.
    for (double *v : {&s.rightMm, &s.downMm})
        if (*v == 0)
            *v = 0;
    return s;
}

PrinterAdjustment AlignmentSettings::adjustmentFor(const QString &printer)
{
    PrinterAdjustment a;
    if (printer.isEmpty())
        return a;
    a.rightMm = number(key(printer, "Right"), -OffsetLimitMm, OffsetLimitMm, 1, 0);
    a.downMm = number(key(printer, "Down"), -OffsetLimitMm, OffsetLimitMm, 1, 0);
    a.scaleXPercent = number(key(printer, "ScaleX"), ScaleMinPercent, ScaleMaxPercent, 2, 100);
    a.scaleYPercent = number(key(printer, "ScaleY"), ScaleMinPercent, ScaleMaxPercent, 2, 100);
    return settled(a);
}

bool AlignmentSettings::setAdjustmentFor(const QString &printer, const PrinterAdjustment &adjustment)
{
    if (printer.isEmpty())
        return false;
    const PrinterAdjustment a = settled(adjustment);
    const QString file = SettingsLocation::writePath();
    bool ok = Profile::WritePrivateProfileString(Section, key(printer, "Right"), QString::number(a.rightMm, 'f', 1), file);
    ok = ok && Profile::WritePrivateProfileString(Section, key(printer, "Down"), QString::number(a.downMm, 'f', 1), file);
    ok = ok && Profile::WritePrivateProfileString(Section, key(printer, "ScaleX"), QString::number(a.scaleXPercent, 'f', 2), file);
    ok = ok && Profile::WritePrivateProfileString(Section, key(printer, "ScaleY"), QString::number(a.scaleYPercent, 'f', 2), file);
    return ok;
}

bool AlignmentSettings::cutMarks()
{
    return read(CutMarksKey).trimmed() == QLatin1String("1");
}

bool AlignmentSettings::setCutMarks(bool on)
{
    return Profile::WritePrivateProfileString(Section, CutMarksKey, on ? QStringLiteral("1") : QStringLiteral("0"),
                                              SettingsLocation::writePath());
}

bool AlignmentSettings::bleed()
{
    return read(BleedKey).trimmed() == QLatin1String("1");
}

bool AlignmentSettings::setBleed(bool on)
{
    return Profile::WritePrivateProfileString(Section, BleedKey, on ? QStringLiteral("1") : QStringLiteral("0"),
                                              SettingsLocation::writePath());
}

double AlignmentSettings::bleedMm()
{
    bool ok = false;
    const double mm = read(BleedMmKey).trimmed().toDouble(&ok);
    return ok && mm >= 0 && mm <= SheetPlanner::BleedMaxMm ? mm : SheetPlanner::BleedDefaultMm;
}

bool AlignmentSettings::setBleedMm(double mm)
{
    const double settled = std::round(std::clamp(mm, 0.0, SheetPlanner::BleedMaxMm) * 10) / 10;
    return Profile::WritePrivateProfileString(Section, BleedMmKey, QString::number(settled, 'f', 1),
                                              SettingsLocation::writePath());
}
