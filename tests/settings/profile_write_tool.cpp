// Writes profile values: profile_write_tool FILE SECTION KEY VALUE [KEY VALUE]...
// One pair is one write; several go in one pass, or one write each after
// "--each" in place of FILE's first pair (profile_write_tool FILE SECTION --each KEY VALUE...).
// Exits 0 when every write succeeded, 1 when one was refused.
#include "PrivateProfile.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 5)
        return 2;
    const QString file = args[1];
    const QString section = args[2];
    args = args.mid(3);
    const bool each = args.front() == QLatin1String("--each");
    if (each)
        args.removeFirst();
    if (args.isEmpty() || args.size() % 2 != 0)
        return 2;
    QList<std::pair<QString, QString>> entries;
    for (qsizetype i = 0; i < args.size(); i += 2)
        entries.append({args[i], args[i + 1]});
    if (!each)
        return Profile::WritePrivateProfileStrings(section, entries, file) ? 0 : 1;
    bool ok = true;
    for (const auto &[key, value] : entries)
        ok = Profile::WritePrivateProfileString(section, key, value, file) && ok;
    return ok ? 0 : 1;
}
