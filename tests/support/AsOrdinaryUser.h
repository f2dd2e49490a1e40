#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

// Runs a program as the unprivileged user nobody when the tests run as root,
// for whom mode bits make no folder unwritable; as the caller otherwise.
struct AsOrdinaryUser
{
    static constexpr uid_t Nobody = 65534;

    static bool needed() { return ::geteuid() == 0; }

    static QString setpriv() { return QStandardPaths::findExecutable(QStringLiteral("setpriv")); }

    // The command and arguments that run program with arguments as nobody.
    static std::pair<QString, QStringList> command(const QString &program, const QStringList &arguments)
    {
        if (!needed())
            return {program, arguments};
        return {setpriv(), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                       QStringLiteral("--clear-groups"), program}
                               + arguments};
    }

    // Lets nobody reach a path: every folder from it up to top becomes 0755.
    static bool openUpTo(const QString &path, const QString &top)
    {
        const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther;
        for (QString folder = QDir::cleanPath(path); folder.startsWith(QDir::cleanPath(top));
             folder = QFileInfo(folder).path()) {
            if (!QFile::setPermissions(folder, everyone))
                return false;
            if (folder == QDir::cleanPath(top))
                break;
        }
        return true;
    }

    // Hands a folder (the user's home) to whoever runs the program.
    static bool own(const QString &folder)
    {
        return !needed() || ::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0;
    }
};
