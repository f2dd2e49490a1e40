// Saves two cover sets in turn into one file, forever, until it is killed:
// the kill test's way to stop a save at a random moment.
//
//   coverset_save_tool FILE

#include "CoverSetFile.h"
#include "KillSets.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: coverset_save_tool FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const CoverSetContents sets[2] = {KillSets::set(0), KillSets::set(1)};
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    for (unsigned n = 1;; ++n) {
        const CoverSetFile::Saved saved = CoverSetFile::write(path, sets[n % 2]);
        if (!saved.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error));
            return 1;
        }
    }
}
