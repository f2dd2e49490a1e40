#include "App.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &pathOverride()
{
    static QString path;
    return path;
}
QString &helpFile()
{
    static QString file;
    return file;
}
} // namespace

namespace App {

QString Path()
{
    QString path = pathOverride();
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath();
    path = QDir::cleanPath(path);
    return path;
}

void setPath(const QString &path)
{
    pathOverride() = path;
}

QString Title()
{
    return QStringLiteral("Kovra2");
}

QString HelpFile()
{
    return helpFile();
}

void setHelpFile(const QString &file)
{
    helpFile() = file;
}

} // namespace App
