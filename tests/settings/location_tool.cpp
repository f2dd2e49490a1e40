// Prints where the settings of a program in a given folder are written, as
// the user running it sees it: location_tool PROGRAM_FOLDER
#include "App.h"
#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    App::setPath(QFile::decodeName(argv[1]));
    std::printf("%s\n", QFile::encodeName(SettingsLocation::writePath()).constData());
    return 0;
}
