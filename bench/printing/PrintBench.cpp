// Printing speed and memory, for a three-insert job (Front, Inside, Back on
// two Letter pages) and a DVD job (one Legal page), from 12-, 24- and
// 96-megapixel JPEGs:
//  - in-process: from the click on Print to the document handed to CUPS,
//    against the floor of decoding the job's pictures once at full size with
//    libjpeg-turbo in the same process (their ratio); peak memory; the
//    document against the pictures' files; and from the click to the
//    finished PDF in the queue's output folder, CUPS's filters included;
//  - whole processes: a fresh process that loads the pictures, prints and
//    waits for the finished PDF, against one djpeg process per picture.
//
//   build/bench/printing_bench [runs] [sizes, e.g. 12,24,96]
//
// A private CUPS server runs in a folder the print filters (user lp) can
// reach, so this works as root too.
//
// Then the print preview of the same covers, from the menu command to every
// page drawn, against the print job's hand-over in the same run.
#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "MainWindowHooks.h"
#include "PictureLoader.h"
#include "PrintGroups.h"
#include "PrintPreview.h"
#include "SystemPrinter.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <turbojpeg.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

extern char **environ;

namespace {

const QString Queue = QStringLiteral("Bench");

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// A photograph-like picture: smooth light, edges and grain.
void writePhoto(const QString &path, QSize size, int seed)
{
    QImage light(std::max(1, size.width() / 8), std::max(1, size.height() / 8), QImage::Format_RGB32);
    for (int y = 0; y < light.height(); ++y)
        for (int x = 0; x < light.width(); ++x) {
            const double u = x * 8.0 / size.width() * 10, v = y * 8.0 / size.height() * 10;
            light.setPixel(x, y, qRgb(int(128 + 90 * std::sin(u + seed) * std::cos(v * 0.7)),
                                      int(128 + 80 * std::sin(u * 0.5 + v + seed)),
                                      int(128 + 100 * std::cos(u * 0.3 - v * 1.3))));
        }
    QImage image = light.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRandomGenerator rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(rng.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                           qBound(0, qBlue(p) + grain, 255));
        }
    }
    QPainter p(&image);
    p.setPen(QPen(Qt::black, size.width() / 500.0));
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint(rng.bounded(size.width()), rng.bounded(size.height())), 50 + rng.bounded(size.width() / 15),
                      50 + rng.bounded(size.height() / 13));
    p.end();
    image.save(path, "jpeg", 92);
}

// libjpeg-turbo decoding the files once each at full size, best of `runs`.
double decodeFloorMs(const QStringList &files, int runs)
{
    double best = 1e9;
    std::vector<unsigned char> pixels;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        double ms = 0;
        for (const QString &name : files) {
            QFile f(name);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            timer.start();
            tjhandle tj = tjInitDecompress();
            int w = 0, h = 0, sub = 0, space = 0;
            tjDecompressHeader3(tj, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), &w, &h,
                                &sub, &space);
            pixels.resize(size_t(w) * h * 4);
            tjDecompress2(tj, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), pixels.data(),
                          w, 0, h, TJPF_BGRX, 0);
            tjDestroy(tj);
            ms += timer.nsecsElapsed() / 1e6;
        }
        best = std::min(best, ms);
    }
    return best;
}

int activeJobs()
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n;
}

bool waitForFinished(int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (activeJobs() > 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(2000);
    }
    return true;
}

qint64 spooledBytes(const QString &spool)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(spool).entryInfoList({QStringLiteral("d*")}, QDir::Files))
        total += f.size();
    return total;
}

struct Job
{
    const char *name;
    const char *key;
    QList<CoverKind> kinds;
};
const Job Jobs[] = {
    {"three inserts", "inserts", {CoverKind::Front, CoverKind::Inside, CoverKind::Back}},
    {"DVD", "dvd", {CoverKind::DVD}},
};

std::unique_ptr<frmcovercreator> openForm(MainWindowHooks &hooks, const QStringList &photos)
{
    wiring::wirePrinting(hooks);
    hooks.endApplication = [] {};
    auto form = std::make_unique<frmcovercreator>(hooks);
    form->Form_Load();
    form->coverSet().setPicture(CoverKind::Front, LoadPicture(photos[0]), photos[0]);
    form->coverSet().setPicture(CoverKind::Inside, LoadPicture(photos[1]), photos[1]);
    form->coverSet().setPicture(CoverKind::Back, LoadPicture(photos[2]), photos[2]);
    form->coverSet().setPicture(CoverKind::DVD, LoadPicture(photos[0]), photos[0]);
    QApplication::processEvents();
    return form;
}

void tick(frmcovercreator &form, const Job &job)
{
    for (CoverKind k : CoverCatalogue::kinds())
        form.checkFor(k)->setValue(job.kinds.contains(k) ? 1 : 0);
    for (CoverKind k : CoverCatalogue::kinds()) // what the rules left aside is ticked in the set itself
        form.coverSet().setTicked(k, job.kinds.contains(k));
    form.cmdPrint()->setEnabled(true);
}

// The child of the whole-process figure: load, print, wait for the PDF.
int oneJob(const QString &key, const QStringList &photos)
{
    RecordingMsgBox boxes; // answers OK
    MainWindowHooks hooks;
    auto form = openForm(hooks, photos);
    for (const Job &job : Jobs)
        if (key == QLatin1String(job.key))
            tick(*form, job);
    form->cmdPrint()->click();
    return waitForFinished() ? 0 : 1;
}

struct ProcessRun
{
    double ms = 0;
    long peakKb = 0;
};

ProcessRun timeProcess(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {timer.nsecsElapsed() / 1e6, usage.ru_maxrss};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && qstrcmp(argv[1], "--one-job") == 0) {
        QApplication app(argc, argv);
        QStringList photos;
        for (int i = 3; i < argc; ++i)
            photos << QString::fromLocal8Bit(argv[i]);
        return oneJob(QString::fromLocal8Bit(argv[2]), photos);
    }

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kovra-bench-XXXXXX"));
    // The print filters run as user lp: they must get through to the queue's
    // output folder (the pictures are read by this process only).
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QString cupsDir = dir.filePath(QStringLiteral("cups"));
    qputenv("CUPS_SERVER", (cupsDir + QStringLiteral("/cups.sock")).toLocal8Bit());
    qputenv("HOME", (cupsDir + QStringLiteral("/home")).toLocal8Bit());
    qputenv("CUPS_SERVERROOT", (cupsDir + QStringLiteral("/etc")).toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QList<int> sizes{12, 24, 96};
    if (argc > 2) {
        sizes.clear();
        for (const QString &s : QString::fromLocal8Bit(argv[2]).split(QLatin1Char(',')))
            sizes << s.toInt();
    }

    const QString scripts = QStringLiteral(KOVRA_SOURCE_DIR "/scripts/");
    const QString started = run(scripts + QStringLiteral("cups-start.sh"), {cupsDir, Queue});
    if (!started.contains(QStringLiteral("CUPS_SERVER="))) {
        std::fprintf(stderr, "private cupsd did not start: %s\n", qPrintable(started));
        return 1;
    }
    const QString spool = cupsDir + QStringLiteral("/spool");
    const QString output = cupsDir + QStringLiteral("/out/") + Queue + QStringLiteral(".pdf");
    const QString self = QCoreApplication::applicationFilePath();
    const QString djpeg = QStringLiteral("/usr/bin/djpeg");

    std::printf("%d runs each; times are the best run, memory the highest\n\n", runs);
    for (int mp : sizes) {
        const QSize size = mp == 12 ? QSize(4240, 2830) : mp == 96 ? QSize(12000, 8000) : QSize(6000, 4000);
        QStringList photos;
        for (int i = 0; i < 3; ++i) {
            photos << dir.filePath(QStringLiteral("photo%1-%2.jpg").arg(mp).arg(i));
            writePhoto(photos.last(), size, i + 1);
        }
        RecordingMsgBox boxes; // answers OK
        MainWindowHooks hooks;
        auto form = openForm(hooks, photos);
        for (const Job &job : Jobs) {
            const QStringList files = photos.mid(0, job.kinds.size());
            qint64 pictureBytes = 0;
            for (const QString &f : files)
                pictureBytes += QFileInfo(f).size();
            const double floor = decodeFloorMs(files, runs);
            tick(*form, job);

            double handover = 1e9, finished = 1e9;
            long peak = 0, before = 0;
            qint64 spooled = 0, printed = 0;
            for (int r = 0; r < runs; ++r) {
                // Held, so the document CUPS received can be measured.
                run(QStringLiteral("cupsdisable"), {Queue});
                run(QStringLiteral("cancel"), {QStringLiteral("-a"), Queue});
                before = std::max(before, statusKb("VmRSS:"));
                resetPeak();
                QElapsedTimer timer;
                timer.start();
                form->cmdPrint()->click();
                handover = std::min(handover, timer.nsecsElapsed() / 1e6);
                peak = std::max(peak, statusKb("VmHWM:"));
                spooled = spooledBytes(spool);
                run(QStringLiteral("cancel"), {QStringLiteral("-a"), Queue});
                run(QStringLiteral("cupsenable"), {Queue});
                QFile::remove(output);

                // Straight through: to the PDF the queue writes.
                timer.start();
                form->cmdPrint()->click();
                waitForFinished();
                finished = std::min(finished, timer.nsecsElapsed() / 1e6);
                printed = QFileInfo(output).size();
                QFile::remove(output);
            }

            double process = 1e9, decoders = 1e9;
            long processPeak = 0;
            for (int r = 0; r < runs; ++r) {
                const ProcessRun p = timeProcess(QStringList{self, QStringLiteral("--one-job"), QLatin1String(job.key)} + photos);
                process = std::min(process, p.ms);
                processPeak = std::max(processPeak, p.peakKb);
                QFile::remove(output);
                double sum = 0;
                for (const QString &f : files)
                    sum += timeProcess({djpeg, QStringLiteral("-outfile"), QStringLiteral("/dev/null"), f}).ms;
                decoders = std::min(decoders, sum);
            }

            std::printf("%d MP, %s (%lld pictures, %.1f MB of JPEG):\n", mp, job.name,
                        static_cast<long long>(files.size()), pictureBytes / 1e6);
            std::printf("  in-process: click to hand-over %.0f ms; full-decode floor %.0f ms; ratio %.2fx\n", handover,
                        floor, handover / floor);
            std::printf("  in-process: click to finished PDF in the queue's folder %.0f ms\n", finished);
            std::printf("  peak RSS %.0f MB (%.0f MB before the click); document %.1f MB = %.2fx the pictures "
                        "(printed PDF %.1f MB)\n",
                        peak / 1024.0, before / 1024.0, spooled / 1e6, double(spooled) / double(pictureBytes),
                        printed / 1e6);
            std::printf("  whole processes: start to finished PDF %.0f ms, peak RSS %.0f MB; djpeg, one process per "
                        "picture, %.0f ms; ratio %.2fx\n",
                        process, processPeak / 1024.0, decoders, process / decoders);

            // The preview: the same selection, plan and painter, every page drawn.
            double previewMs = 1e9;
            int pages = 0;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                SystemPrinter printer;
                const CoverPrintJob::Selection selection = form->coverSet().selection();
                const PrinterCapabilities caps = printer.capabilities();
                SheetPlan plan = SheetPlanner::plan(PrintGroups::printedOf(selection.ticked), PaperPolicy::Automatic, caps);
                PrintPreview preview(selection, plan, caps, form.get());
                preview.view()->updatePreview();
                previewMs = std::min(previewMs, timer.nsecsElapsed() / 1e6);
                pages = preview.view()->pageCount();
            }
            std::printf("  preview: %.0f ms for %d pages; preview / hand-over %.2f\n\n", previewMs, pages,
                        previewMs / handover);
            std::fflush(stdout);
        }
    }
    run(QStringLiteral("cancel"), {QStringLiteral("-a"), Queue});
    run(scripts + QStringLiteral("cups-stop.sh"), {cupsDir});
    return 0;
}
