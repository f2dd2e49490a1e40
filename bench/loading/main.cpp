// Measures what a user feels of the image browser:
//   1. clicking a 24- or 96-megapixel JPEG: a slot load as a whole process
//      (slot_load) against libjpeg-turbo's `djpeg -scale 1/8` as a whole
//      process on the same file (the limit of decoding it), in turn within
//      each run, medians, with each process's peak memory; then the
//      in-process figures; and a 24-megapixel PNG's slot load against Qt's
//      own full decode of it, both in process;
//   2. the memory a filled slot costs;
//   3. refreshing a folder of 10,000 files;
//   4. holding the down arrow over a folder of large JPEGs.
// Run: build/bench/bench_loading [--runs N] [--only-processes]
//                               [--folder DIR] [NAME=PATH/TO/slot_load ...]
// (QT_QPA_PLATFORM=offscreen works). Needs djpeg (libjpeg-turbo-progs).
// Name two slot_load programs (before=... after=...) to compare builds in
// one run; with none, the build's own is timed.

#include "BenchSupport.h"
#include "CoverSet.h"
#include "DirListBox.h"
#include "FileListBox.h"
#include "ImageBrowser.h"
#include "ImageControl.h"
#include "PictureLoader.h"
#include "SSTab.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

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

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(timeMs(f));
    return median(v);
}

// kB from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').front().toLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Something like a photograph: smooth light, detail and sensor noise, so the
// file comes out at a camera's size (6 to 7 MB at quality 90).
QImage photo(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(rng.bounded(13u)) - 6;
            const int r = (x * 200 / width) + ((x / 40 + y / 30) % 3) * 10 + n;
            const int g = (y * 180 / height) + ((x * y / 997) % 40) + n;
            const int b = 90 + ((x ^ y) & 31) + n;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

QByteArray photoJpeg(int width, int height, quint32 seed)
{
    return encoded(photo(width, height, seed), "jpeg", 90);
}

double processMs(int runs, const QString &program, const QStringList &arguments)
{
    return medianMs(runs, [&] {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
    });
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

} // namespace

// The headline: a slot load as a process against djpeg -scale 1/8 as a
// process, on the same file, taken in turn.
void slotLoadProcesses(const QString &scratch, int runs, const QList<Bench::Program> &programs)
{
    std::printf("1. A JPEG into a slot as a whole process, against djpeg -scale 1/8 (median of %d, in turn)\n", runs);
    std::printf("| picture | djpeg -scale 1/8 |");
    for (const Bench::Program &p : programs)
        std::printf(" %s | ratio | peak mem |", qPrintable(p.name));
    std::printf("\n|---|---|");
    for (qsizetype i = 0; i < programs.size(); ++i)
        std::printf("---|---|---|");
    std::printf("\n");
    for (int mp : {24, 96}) {
        const QSize size = Bench::megapixels(mp);
        const QString file = scratch + QStringLiteral("/slot%1.jpg").arg(mp);
        Bench::writePhotoJpeg(file, size, mp);
        const QStringList djpeg{QStringLiteral("djpeg"), QStringLiteral("-scale"), QStringLiteral("1/8"),
                                QStringLiteral("-outfile"), QStringLiteral("/dev/null"), file};
        // Warm the file and the libraries alike.
        Bench::runProcess(djpeg);
        for (const Bench::Program &p : programs)
            Bench::runProcess({p.path, file});
        std::vector<double> floor;
        long floorPeak = 0;
        std::vector<std::vector<double>> times(size_t(programs.size()));
        std::vector<long> peaks(size_t(programs.size()), 0);
        int failures = 0;
        for (int r = 0; r < runs; ++r) {
            const Bench::Process d = Bench::runProcess(djpeg);
            floor.push_back(d.ms);
            floorPeak = std::max(floorPeak, d.peakKb);
            for (qsizetype i = 0; i < programs.size(); ++i) {
                const Bench::Process p = Bench::runProcess({programs[i].path, file});
                failures += p.status != 0;
                times[size_t(i)].push_back(p.ms);
                peaks[size_t(i)] = std::max(peaks[size_t(i)], p.peakKb);
            }
        }
        const double f = Bench::median(floor);
        std::printf("| %d MP, %.1f MB | %.1f ms (%.0f MB) |", mp, QFileInfo(file).size() / 1e6, f, floorPeak / 1024.0);
        for (qsizetype i = 0; i < programs.size(); ++i) {
            const double m = Bench::median(times[size_t(i)]);
            std::printf(" %.1f ms | %.2f | %.0f MB |", m, m / f, peaks[size_t(i)] / 1024.0);
        }
        std::printf("%s\n", failures ? " (some loads failed)" : "");
        std::fflush(stdout);
        QFile::remove(file);
    }
    std::printf("\n");
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int processRuns = 7;
    bool onlyProcesses = false;
    QString folder = QDir::tempPath();
    QList<Bench::Program> programs;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            processRuns = std::max(5, args[++i].toInt());
        else if (args[i] == QLatin1String("--only-processes"))
            onlyProcesses = true;
        else if (args[i] == QLatin1String("--folder") && i + 1 < args.size())
            folder = args[++i];
        else
            programs << Bench::program(args[i]);
    }
    if (programs.isEmpty())
        programs << Bench::Program{QStringLiteral("slot_load"),
                                   QCoreApplication::applicationDirPath() + QStringLiteral("/slot_load")};
    QTemporaryDir scratch(folder + QStringLiteral("/bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    Bench::printMachine();
    slotLoadProcesses(scratch.path(), processRuns, programs);
    if (onlyProcesses)
        return 0;
    const QString photos = scratch.filePath(QStringLiteral("photos"));
    QDir().mkpath(photos);
    std::printf("making the test photographs...\n");
    const QByteArray bigJpeg = photoJpeg(6000, 4000, 1);
    const QString big = photos + QStringLiteral("/photo00.jpg");
    write(big, bigJpeg);
    std::printf("24-megapixel JPEG: 6000 x 4000, %.1f MB\n\n", bigJpeg.size() / 1e6);

    const int runs = 11;
    // 1. Decoding.
    std::printf("1b. Showing a 24-megapixel JPEG, in process (median of %d)\n", runs);
    const QString slotLoad = QCoreApplication::applicationDirPath() + QStringLiteral("/slot_load");
    processMs(3, slotLoad, {big}); // warm the file and the libraries alike
    processMs(3, QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                                           QStringLiteral("/dev/null"), big});
    const double djpeg = processMs(runs, QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"),
                                                                   QStringLiteral("-outfile"), QStringLiteral("/dev/null"), big});
    const double slotProcess = processMs(runs, slotLoad, {big});
    const double djpegFull = processMs(5, QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), big});
    const QSize slotSize(369, 283);
    const double loader = medianMs(runs, [&] { LoadPicture(big, slotSize); });
    const double qtScaled = medianMs(runs, [&] {
        QImageReader r(big);
        r.setScaledSize(QSize(750, 500));
        r.read();
    });
    const double qtFull = medianMs(5, [&] { QImageReader(big).read(); });

    frmcovercreator window;
    window.show();
    QCoreApplication::processEvents();
    window.dirSelect()->setPath(photos);
    window.SSTab1()->setTab(0);
    ImageControl *slot = window.slotFor(CoverKind::Front);
    const double click = medianMs(runs, [&] {
        window.fileSelect()->setListIndex(-1);
        window.fileSelect()->setListIndex(0); // raises Click: the whole load
        slot->repaint();                      // and the slot drawn with it
    });
    std::printf("   processes, like with like:\n");
    std::printf("     djpeg -scale 1/8                  %7.1f ms\n", djpeg);
    std::printf("     slot_load (a slot load)           %7.1f ms   = %.2f x djpeg -scale 1/8   <- the headline\n",
                slotProcess, slotProcess / djpeg);
    std::printf("     djpeg full size                   %7.1f ms\n", djpegFull);
    std::printf("   in process:\n");
    std::printf("     LoadPicture into a slot           %7.1f ms\n", loader);
    std::printf("     click in the file list to painted %7.1f ms\n", click);
    std::printf("     Qt reader at 1/8                  %7.1f ms, Qt reader full size %7.1f ms\n", qtScaled, qtFull);
    {
        const QString png = scratch.filePath(QStringLiteral("photo.png"));
        write(png, encoded(photo(6000, 4000, 7), "png", 50));
        QImageReader(png).read(); // warm
        const double pngSlot = medianMs(5, [&] { LoadPicture(png, slotSize); });
        const double pngQt = medianMs(5, [&] { QImageReader(png).read(); });
        std::printf("   24-megapixel PNG (%.1f MB), in process:\n", QFileInfo(png).size() / 1e6);
        std::printf("     LoadPicture into a slot           %7.1f ms   = %.2f x Qt's full decode\n", pngSlot,
                    pngSlot / pngQt);
        std::printf("     Qt's own full decode              %7.1f ms\n\n", pngQt);
        QFile::remove(png);
    }

    // 2. Memory.
    std::printf("2. Memory of a filled slot\n");
    const Picture p = slot->picture();
    std::printf("   encoded bytes %.1f MB + screen copy %dx%d %.2f MB + slot pixmap %dx%d %.2f MB\n",
                p.encoded().size() / 1e6, p.screenImage().width(), p.screenImage().height(),
                p.screenImage().sizeInBytes() / 1e6, slot->width(), slot->height(),
                slot->width() * slot->height() * 4 / 1e6);
    std::printf("   (a full decode would hold %.1f MB)\n", 6000.0 * 4000 * 4 / 1e6);
    {
        // Eight different photos into the eight slots; the resident set grows by about their files.
        std::vector<QString> eight;
        for (int i = 1; i <= 8; ++i) {
            const QString f = scratch.filePath(QStringLiteral("slot%1.jpg").arg(i));
            write(f, photoJpeg(6000, 4000, quint32(100 + i)));
            eight.push_back(f);
        }
        for (CoverKind kind : CoverCatalogue::kinds())
            window.coverSet().setPicture(kind, Picture());
        QCoreApplication::processEvents();
        const long before = statusKb("VmRSS:");
        resetPeak();
        const long peakBase = statusKb("VmHWM:");
        qint64 files = 0;
        for (CoverKind kind : CoverCatalogue::kinds()) {
            const QString f = eight[size_t(CoverCatalogue::index(kind))];
            window.coverSet().setPicture(kind, LoadPicture(f, slotSize), f);
            files += QFileInfo(f).size();
        }
        window.SSTab1()->setTab(0);
        QCoreApplication::processEvents();
        const long after = statusKb("VmRSS:");
        const long peak = statusKb("VmHWM:");
        std::printf("   8 slots filled: resident set +%.1f MB for %.1f MB of files (%.1f MB a slot); "
                    "peak while loading +%.1f MB over the start\n\n",
                    (after - before) / 1024.0, files / 1e6, (after - before) / 1024.0 / 8, (peak - peakBase) / 1024.0);
    }

    // 3. A folder of 10,000 files.
    std::printf("3. A folder of 10,000 files (9,000 of them pictures)\n");
    const QString many = scratch.filePath(QStringLiteral("many"));
    QDir().mkpath(many);
    const char *exts[] = {".jpg", ".JPG", ".jpeg", ".bmp", ".gif", ".png", ".txt", ".Jpg", ".GIF", ".tif"};
    for (int i = 0; i < 10000; ++i) {
        QFile f(many + QStringLiteral("/file %1%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(exts[i % 10])));
        f.open(QIODevice::WriteOnly);
    }
    // A folder that has been there a while, as a user's folders are; the
    // refresh trusts the folder's times only once they are a little old.
    QThread::msleep(2500);
    FileListBox *files = window.fileSelect();
    const double open = timeMs([&] { window.dirSelect()->setPath(many); });
    files->setListIndex(-1);
    files->scrollTo(files->model()->index(5000, 0));
    const double same = medianMs(21, [&] { window.browser()->Timer1_Timer(); });
    int flip = 0;
    const double changed = medianMs(11, [&] {
        const QString extra = many + QStringLiteral("/extra.jpg");
        if (flip++ % 2 == 0) {
            QFile f(extra);
            f.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(extra);
        }
        window.browser()->Timer1_Timer();
    });
    QThread::msleep(2500);
    const double folders = medianMs(21, [&] { window.browser()->Timer2_Timer(); });
    const double settledAgain = medianMs(21, [&] { window.browser()->Timer1_Timer(); });
    const double reread = medianMs(11, [&] {
        files->setPath(scratch.path());
        files->setPath(many);
    }) / 2;
    std::printf("   opening the folder (list %d entries)  %6.2f ms\n", files->ListCount(), open);
    std::printf("   Timer1 refresh, nothing changed      %6.2f ms\n", same);
    std::printf("   Timer1 refresh, a file came or went  %6.2f ms (the folder read again)\n", changed);
    std::printf("   Timer1 refresh, settled again        %6.2f ms\n", settledAgain);
    std::printf("   Timer2 refresh of the folder list    %6.2f ms\n", folders);
    std::printf("   file list pointed at the folder      %6.2f ms (read, sort, show)\n\n", reread);

    // 4. Holding the down arrow over large JPEGs.
    std::printf("4. Holding the down arrow over 100 large JPEGs (keyboard repeat 30 a second for 2 s)\n");
    for (int i = 1; i < 100; ++i)
        QFile::link(big, photos + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    window.dirSelect()->setPath(scratch.path());
    window.dirSelect()->setPath(photos);
    files->setFocus();
    files->setListIndex(0);
    QElapsedTimer clock;
    std::vector<double> loadsDone;
    window.browser()->setLoader([&](const QString &file, const QSize &cover, PictureCodec::Refusal *why) {
        Picture pic = LoadPicture(file, cover, why);
        loadsDone.push_back(double(clock.nsecsElapsed()) / 1e6);
        return pic;
    });
    const int keys = 60;
    double lastKey = 0;
    { QKeyEvent warm(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier); } // its input device, made on this thread
    clock.start();
    QThread *keyboard = QThread::create([&] {
        for (int i = 0; i < keys; ++i) {
            QCoreApplication::postEvent(files, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier,
                                                             QString(), i > 0));
            lastKey = double(clock.nsecsElapsed()) / 1e6;
            QThread::msleep(33);
        }
    });
    keyboard->start();
    while (!keyboard->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    keyboard->wait();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    delete keyboard;
    const double settled = loadsDone.empty() ? 0 : loadsDone.back();
    std::printf("   %d key presses, %zu loads; the list stopped on entry %d of %d\n", keys, loadsDone.size(),
                files->ListIndex(), files->ListCount());
    std::printf("   last picture shown %.0f ms after the last key press (one load is %.0f ms)\n",
                settled - lastKey, loader);
    window.browser()->setLoader({});
    const double oneKey = medianMs(9, [&] {
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(files, &up);
        QCoreApplication::processEvents();
        slot->repaint();
    });
    std::printf("   one arrow press to picture painted   %.1f ms\n", oneKey);
    return 0;
}
