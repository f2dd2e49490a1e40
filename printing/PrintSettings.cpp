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

PrintSettings::PrintSettings()
{
    m_paper = paperFromName(Profile::readString(QString::fromLatin1(Section), QString::fromLatin1(PaperKey), QString(),
                                                SettingsLocation::readPath(), 64));
}

bool PrintSettings::setPaper(PaperPolicy policy)
{
    m_paper = policy;
    return Profile::WritePrivateProfileString(QString::fromLatin1(Section), QString::fromLatin1(PaperKey),
                                              paperName(policy), SettingsLocation::writePath());
}
