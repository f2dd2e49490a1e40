// Prints the drives of this machine as the user running it sees them, one
// mount point a line.
#include "Volumes.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const Volume &v : Volumes::list())
        std::printf("%s\n", QFile::encodeName(v.mountPoint).constData());
    return 0;
}
