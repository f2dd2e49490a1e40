// Writes one profile value: profile_write_tool FILE SECTION KEY VALUE.
// Exits 0 when the write succeeded, 1 when it was refused.
#include "PrivateProfile.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    return Profile::WritePrivateProfileString(args[2], args[3], args[4], args[1]) ? 0 : 1;
}
