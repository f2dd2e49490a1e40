// Saves two cover sets in turn into one file, forever, until it is killed:
// the kill test's way to stop a save at a random moment. With --once it
// saves the first set and ends, for tests that need a saved file.
//
//   coverset_save_tool [--once] FILE

#include "CoverSetFile.h"
#include "KillSets.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool once = argc == 3 && qstrcmp(argv[1], "--once") == 0;
    if (argc != 2 && !once) {
        std::fprintf(stderr, "usage: coverset_save_tool [--once] FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    const CoverSetContents sets[2] = {KillSets::set(0), KillSets::set(1)};
    if (once) {
        const CoverSetFile::Saved saved = CoverSetFile::write(path, sets[0]);
        if (!saved.ok())
            std::fprintf(stderr, "%s\n", qPrintable(saved.error));
        return saved.ok() ? 0 : 1;
    }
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
