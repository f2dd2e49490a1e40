#include "FitModeSettings.h"

#include "PrivateProfile.h"
#include "SettingsLocation.h"

FitModeSettings::FitModeSettings()
{
    const QString file = SettingsLocation::readPath();
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const QString value = Profile::readString(QString::fromLatin1(Section), CoverCatalogue::info(kind).SettingsKey(),
                                                  QStringLiteral("Stretch"), file, 16);
        m_modes[size_t(CoverCatalogue::index(kind))] = fitModeFromName(value.trimmed());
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
