#include "PrintSettings.h"

#include "PrivateProfile.h"
#include "SettingsLocation.h"

QString PrintSettings::paperName(PaperPolicy policy)
{
    switch (policy) {
    case PaperPolicy::LetterLegal: return QStringLiteral("LetterLegal");
    case PaperPolicy::A4: return QStringLiteral("A4");
    case PaperPolicy::Automatic: break;
    }
    return QStringLiteral("Automatic");
}

PaperPolicy PrintSettings::paperFromName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("LetterLegal"), Qt::CaseInsensitive) == 0)
        return PaperPolicy::LetterLegal;
    if (n.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return PaperPolicy::A4;
    return PaperPolicy::Automatic;
}

namespace {

QString readValue(const char *key)
{
    return Profile::readString(QString::fromLatin1(PrintSettings::Section), QString::fromLatin1(key), QString(),
                               SettingsLocation::readPath(), 256);
}

bool writeValue(const char *key, const QString &value)
{
    return Profile::WritePrivateProfileString(QString::fromLatin1(PrintSettings::Section), QString::fromLatin1(key),
                                              value, SettingsLocation::writePath());
}

} // namespace

PrintSettings::PrintSettings()
{
    m_paper = paperFromName(readValue(PaperKey));
    m_stock = readValue(StockKey).trimmed();
}

bool PrintSettings::setStock(const QString &key)
{
    m_stock = key;
    return writeValue(StockKey, key);
}

bool PrintSettings::setPaper(PaperPolicy policy)
{
    m_paper = policy;
    return writeValue(PaperKey, paperName(policy));
}
