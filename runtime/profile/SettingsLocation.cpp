#include "SettingsLocation.h"

#include "App.h"

#include <QDir>

namespace SettingsLocation {

QString readPath()
{
    return writePath();
}

QString writePath()
{
    return QDir(App::Path()).filePath(QStringLiteral("kovra2.ini"));
}

} // namespace SettingsLocation
