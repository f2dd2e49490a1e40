#include "FitModeSettings.h"

#include "PrivateProfile.h"
#include "SettingsLocation.h"

FitModeSettings::FitModeSettings()
{
    const QString file = SettingsLocation::readPath();
    for (CoverKind kind : CoverCatalogue::kinds()) {
        QString value(16, QChar());
        const int length = Profile::GetPrivateProfileString(QString::fromLatin1(Section),
                                                            CoverCatalogue::info(kind).SettingsKey(),
                                                            QStringLiteral("Stretch"), value, int(value.size()), file);
        m_modes[size_t(CoverCatalogue::index(kind))] = fitModeFromName(value.left(length).trimmed());
    }
}

FitMode FitModeSettings::mode(CoverKind kind) const
{
    return m_modes[size_t(CoverCatalogue::index(kind))];
}

bool FitModeSettings::setMode(CoverKind kind, FitMode mode)
{
    m_modes[size_t(CoverCatalogue::index(kind))] = mode;
    return Profile::WritePrivateProfileString(QString::fromLatin1(Section), CoverCatalogue::info(kind).SettingsKey(),
                                              fitModeName(mode), SettingsLocation::writePath());
}
