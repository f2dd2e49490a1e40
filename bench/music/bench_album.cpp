// Measures what a user waits for when opening an album folder:
//   1. a 20-track FLAC album with a 2 MB front cover embedded in every track,
//      read into an album (tags, lengths, the picture checked) as a whole
//      process, against `metaflac --export-tags-to=-` over the same 20 files
//      as one process (reading the tags alone); medians of 5, and the ratio;
//   2. a folder of 500 tracks, read with its progress shown.
// Run: build/bench/bench_album [folder for the scratch files]
// Needs ffmpeg and metaflac (flac).
// `bench_album --read DIR` is the measured process: it reads DIR and prints
// the album's track count.

#include "AlbumFolderReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        v.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(v);
}

bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// A photo-like JPEG of about 2 MB: noise does not compress.
QByteArray bigCover(const QString &path)
{
    QImage image(1640, 1640, QImage::Format_RGB32);
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(int(rng->bounded(256)), (x + y) & 255, int(rng->bounded(256)));
    }
    image.save(path, "JPG", 92);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

bool makeFlacAlbum(const QString &dir, int tracks)
{
    const QString cover = dir + QStringLiteral("/../cover-big.jpg");
    const QByteArray bytes = bigCover(cover);
    std::printf("front cover: %.2f MB\n", double(bytes.size()) / (1 << 20));
    const QString first = dir + QStringLiteral("/01.flac");
    if (!run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=44100:duration=30", "-c:a", "flac", first}))
        return false;
    for (int i = 1; i <= tracks; ++i) {
        const QString f = dir + QStringLiteral("/%1.flac").arg(i, 2, 10, QLatin1Char('0'));
        if (i > 1 && !QFile::copy(first, f))
            return false;
        if (!run(QStringLiteral("metaflac"),
                 {"--remove-all-tags", "--set-tag=TITLE=Track " + QString::number(i), "--set-tag=ARTIST=Bench",
                  "--set-tag=ALBUM=Twenty", "--set-tag=TRACKNUMBER=" + QString::number(i),
                  "--import-picture-from=3||||" + cover, f}))
            return false;
    }
    return true;
}

int readOnly(const QString &dir)
{
    const AlbumRead r = AlbumFolderReader::read(dir);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%d tracks, front %lld bytes\n", r.album.trackCount(), qlonglong(r.album.front.bytes.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--read"))
        return readOnly(args[2]);

    QTemporaryDir scratch(args.size() > 1 ? args[1] + QStringLiteral("/bench-album-XXXXXX") : QString());
    const QString album = scratch.filePath(QStringLiteral("album"));
    QDir().mkpath(album);
    if (!makeFlacAlbum(album, 20))
        return 1;

    QStringList files;
    for (const QString &f : QDir(album).entryList({QStringLiteral("*.flac")}, QDir::Files, QDir::Name))
        files.append(album + QLatin1Char('/') + f);
    const QString self = QCoreApplication::applicationFilePath();
    QByteArray out;
    run(self, {"--read", album}, &out);
    std::printf("read: %s", out.constData());
    const double ours = medianMs(5, [&] { run(self, {"--read", album}); });
    const double metaflac = medianMs(5, [&] { run(QStringLiteral("metaflac"), QStringList{"--export-tags-to=-"} + files); });
    std::printf("20-track FLAC album, whole process, median of 5:\n");
    std::printf("  album read (tags, lengths, front checked): %8.1f ms\n", ours);
    std::printf("  metaflac --export-tags-to=- (tags only):   %8.1f ms\n", metaflac);
    std::printf("  ratio album read / metaflac: %.2f\n", ours / metaflac);

    // 500 tracks: names for the same small file, as a ripped collection would be.
    const QString big = scratch.filePath(QStringLiteral("big"));
    QDir().mkpath(big);
    const QString one = big + QStringLiteral("/0001.flac");
    if (!run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=22050:duration=2", "-c:a", "flac", one}))
        return 1;
    run(QStringLiteral("metaflac"), {"--set-tag=TITLE=T", "--set-tag=ALBUM=Five hundred", one});
    for (int i = 2; i <= 500; ++i)
        ::link(qPrintable(one), qPrintable(big + QStringLiteral("/%1.flac").arg(i, 4, 10, QLatin1Char('0'))));
    QElapsedTimer t;
    t.start();
    int lastShown = -1;
    const AlbumRead r = AlbumFolderReader::read(big, [&](int done, int total) {
        const int percent = done * 100 / total;
        if (percent / 10 != lastShown / 10) {
            std::printf("  %3d%% (%d of %d) at %6.1f ms\n", percent, done, total, double(t.nsecsElapsed()) / 1e6);
            lastShown = percent;
        }
    });
    std::printf("500-file folder: %d tracks in %.1f ms\n", r.album.trackCount(), double(t.nsecsElapsed()) / 1e6);
    return r.ok ? 0 : 1;
}
