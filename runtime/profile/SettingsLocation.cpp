#include "SettingsLocation.h"

#include "App.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("kovra2.ini");

std::function<bool(const QString &)> &writableOverride()
{
    static std::function<bool(const QString &)> check;
    return check;
}

bool folderWritable(const QString &folder)
{
    if (writableOverride())
        return writableOverride()(folder);
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// The settings are replaced atomically (written aside, renamed over), which
// needs the folder, not only the file, to be writable: a writable kovra2.ini
// in a folder that is not could never be replaced, and settings kept there
// would be lost silently. Such a file is read as shipped defaults instead.
bool besideTheProgram()
{
    return folderWritable(App::Path());
}

QString configHome()
{
    const QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + QStringLiteral("/.config");
    return base;
}

// One value of user-dirs.dirs: a quoted path, "$HOME/..." or absolute, with
// backslash escapes. Anything else is not a folder the file names.
QString userDirValue(const QByteArray &raw, const QString &home)
{
    QByteArray value = raw.trimmed();
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
        return {};
    value = value.mid(1, value.size() - 2);
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain.append(value[i]);
    }
    QString path = QFile::decodeName(plain);
    if (path == QLatin1String("$HOME") || path.startsWith(QLatin1String("$HOME/")))
        path = home + path.mid(5);
    else if (!path.startsWith(QLatin1Char('/')))
        return {};
    return QDir::cleanPath(path);
}

QString picturesFromUserDirs(const QString &home)
{
    QFile file(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString found;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith("XDG_PICTURES_DIR=")) // the last one wins, as the shell reads it
            found = userDirValue(line.mid(17), home);
    }
    return found;
}

bool readable(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.isReadable();
}

// Creates each missing folder of the path for the user alone, as the base
// directory rules ask of folders a program makes under the user's config home.
bool makePrivatePath(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivatePath(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(clean).isDir();
}

// Starts the user's file as a copy of the shipped defaults. The copy is
// written aside and linked into place, which fails rather than replaces when
// another copy of the program got there first.
void seedFrom(const QString &shipped, const QString &target)
{
    QFile source(shipped);
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = source.readAll();
    QTemporaryFile aside(QFileInfo(target).absolutePath() + QStringLiteral("/.kovra2.ini.XXXXXX"));
    if (!aside.open() || aside.write(contents) != contents.size() || !aside.flush())
        return;
    ::fsync(aside.handle());
    ::link(QFile::encodeName(aside.fileName()).constData(), QFile::encodeName(target).constData());
}

} // namespace

namespace SettingsLocation {

QString programFile()
{
    return QDir(App::Path()).filePath(FileName);
}

QString userFile()
{
    return QDir::cleanPath(configHome() + QStringLiteral("/kovra2/") + FileName);
}

QString shippedDefaultsInUse()
{
    if (besideTheProgram() || QFileInfo::exists(userFile()))
        return {};
    const QString shipped = programFile();
    return readable(shipped) ? shipped : QString();
}

QString readPath()
{
    if (besideTheProgram())
        return programFile();
    const QString shipped = shippedDefaultsInUse();
    return shipped.isEmpty() ? userFile() : shipped;
}

QString writePath()
{
    if (besideTheProgram())
        return programFile();
    const QString user = userFile();
    if (QFileInfo::exists(user))
        return user;
    if (!makePrivatePath(QFileInfo(user).path()))
        return user; // the write fails as any other refused write does
    const QString shipped = programFile();
    if (readable(shipped))
        seedFrom(shipped, user);
    return user;
}

QString pathInUse()
{
    return besideTheProgram() ? programFile() : userFile();
}

bool besideProgram()
{
    return besideTheProgram();
}

QString userPicturesFolder()
{
    const QString home = QDir::homePath();
    const QString named = picturesFromUserDirs(home);
    if (!named.isEmpty() && QFileInfo(named).isDir())
        return named;
    const QString pictures = home + QStringLiteral("/Pictures");
    if (QFileInfo(pictures).isDir())
        return pictures;
    return home;
}

QString firstFolder()
{
    return besideTheProgram() ? App::Path() : userPicturesFolder();
}

void setFolderWritableForTests(std::function<bool(const QString &folder)> writable)
{
    writableOverride() = std::move(writable);
}

} // namespace SettingsLocation
