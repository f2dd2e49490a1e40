// Makes NAME the default in the lpoptions file PATH: lpoptions_write_tool PATH NAME.
// Exits 0 when written, 1 when refused.
#include "CupsDestinations.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    return CupsDestinations::writeLpoptionsDefault(args[1], args[2]) ? 0 : 1;
}
