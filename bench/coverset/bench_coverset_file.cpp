// Times a cover set of eight 6000 x 4000 JPEGs (quality 90), in one process:
//   save: CoverSetFile::write of the set, against copying the eight files
//         into a folder through QSaveFile (both end on disk, synced);
//   open: CoverSetFile::read, then each picture decoded for a slot, against
//         reading the eight files and decoding each for a slot the same way.
// Prints the medians and their ratios.
// Usage: bench_coverset_file [runs] [folder]
#include "CoverSetFile.h"
#include "PictureCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include "CoverSetBench.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QStringList Kinds{QStringLiteral("Front"), QStringLiteral("Inside"), QStringLiteral("Back"), QStringLiteral("DVD"),
                        QStringLiteral("Mini"),  QStringLiteral("PSP"),    QStringLiteral("DS"),   QStringLiteral("SLIM")};
const QSize SlotSize(600, 400);

using CoverSetBench::median;
using CoverSetBench::photoLike;


QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir temp;
    const QDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path());
    QTextStream out(stdout);

    out << "Making eight 6000 x 4000 JPEGs...\n";
    out.flush();
    CoverSetContents set;
    QStringList files;
    for (int i = 0; i < Kinds.size(); ++i) {
        const QString file = folder.filePath(Kinds.at(i) + QStringLiteral(".jpg"));
        QImageWriter writer(file, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photoLike(6000, 4000, quint32(i + 1)))) {
            out << file << ": not written\n";
            return 1;
        }
        files.append(file);
        CoverSetEntry entry;
        entry.picture.bytes = readAll(file);
        entry.picture.format = "jpeg";
        entry.picture.originalName = QFileInfo(file).fileName();
        set.covers.insert(Kinds.at(i), entry);
    }
    const QString setFile = folder.filePath(QStringLiteral("eight.kovra"));
    QDir(folder).mkpath(QStringLiteral("copies"));

    const double save = median([&] { return CoverSetFile::write(setFile, set).ok(); }, runs);
    const double copy = median(
        [&] {
            for (const QString &file : files) {
                QSaveFile to(folder.filePath(QStringLiteral("copies/") + QFileInfo(file).fileName()));
                const QByteArray bytes = readAll(file);
                if (!to.open(QIODevice::WriteOnly) || to.write(bytes) != bytes.size() || !to.commit())
                    return false;
            }
            return true;
        },
        runs);
    const double open = median(
        [&] {
            const CoverSetFile::Opened opened = CoverSetFile::read(setFile);
            if (!opened.ok())
                return false;
            for (const CoverSetEntry &e : opened.contents.covers)
                if (PictureCodec::decodeForScreen(e.picture.bytes, SlotSize).image.isNull())
                    return false;
            return true;
        },
        runs);
    const double load = median(
        [&] {
            for (const QString &file : files)
                if (PictureCodec::decodeForScreen(readAll(file), SlotSize).image.isNull())
                    return false;
            return true;
        },
        runs);
    if (save < 0 || copy < 0 || open < 0 || load < 0) {
        out << "a step failed\n";
        return 1;
    }
    out << QString::asprintf("set of %.1f MB, median of %d runs\n", QFileInfo(setFile).size() / 1e6, runs);
    out << QString::asprintf("save the set       %6.3f s\ncopy the 8 files   %6.3f s\nratio              %6.2f (goal <= 1.5)\n",
                             save, copy, save / copy);
    out << QString::asprintf("open the set       %6.3f s\nload the 8 files   %6.3f s\nratio              %6.2f (goal <= 1.2)\n",
                             open, load, open / load);
    return 0;
}
