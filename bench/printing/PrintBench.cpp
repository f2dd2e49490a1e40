// From the click on Print to the document handed to CUPS, for a three-insert
// job from three 24-megapixel JPEGs and for a DVD job: time, peak memory and
// the size of the document CUPS receives.
//
//   build/bench/printing_bench [runs]
//
// A private CUPS server is started in a temporary folder; its queue is
// stopped while the job is handed over, so the spooled document can be
// measured before it prints. Then the print preview of the same covers, from
// the menu command to every page drawn, against the print job's time in the
// same run.
#include "CheckBox.h"
#include "CoverCatalogue.h"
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

#include <cmath>
#include <cstdio>

namespace {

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

// A photograph-like 6000 x 4000 picture: smooth light, edges and grain.
void writePhoto(const QString &path, int seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double u = x / 600.0, v = y / 400.0;
            const int grain = int(rng.bounded(24)) - 12;
            const int r = int(128 + 90 * std::sin(u + seed) * std::cos(v * 0.7)) + grain;
            const int g = int(128 + 80 * std::sin(u * 0.5 + v + seed)) + grain;
            const int b = int(128 + 100 * std::cos(u * 0.3 - v * 1.3)) + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 12));
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint(rng.bounded(6000), rng.bounded(4000)), 50 + rng.bounded(400), 50 + rng.bounded(300));
    p.end();
    image.save(path, "jpeg", 92);
}

qint64 spooledBytes(const QString &spool)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(spool).entryInfoList({QStringLiteral("d*")}, QDir::Files))
        total += f.size();
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kovra-bench-XXXXXX"));
    // The print filters run as user lp, who must reach the queue's output folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup);
    const QString cupsDir = dir.filePath(QStringLiteral("cups"));
    qputenv("CUPS_SERVER", (cupsDir + QStringLiteral("/cups.sock")).toLocal8Bit());
    qputenv("HOME", (cupsDir + QStringLiteral("/home")).toLocal8Bit());
    qputenv("CUPS_SERVERROOT", (cupsDir + QStringLiteral("/etc")).toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    const QString scripts = QStringLiteral(KOVRA_SOURCE_DIR "/scripts/");
    const QString started = run(scripts + QStringLiteral("cups-start.sh"), {cupsDir, QStringLiteral("Bench")});
    if (!started.contains(QStringLiteral("CUPS_SERVER="))) {
        std::fprintf(stderr, "private cupsd did not start: %s\n", qPrintable(started));
        return 1;
    }

    QStringList photos;
    qint64 photoBytes = 0;
    for (int i = 0; i < 3; ++i) {
        photos << dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        writePhoto(photos.last(), i + 1);
        photoBytes += QFileInfo(photos.last()).size();
    }
    std::printf("pictures: 3 x 6000x4000 JPEG, %.1f MB together (%.1f MB each on average)\n",
                photoBytes / 1e6, photoBytes / 3e6);

    RecordingMsgBox boxes; // answers OK
    MainWindowHooks hooks;
    wiring::wirePrinting(hooks);
    hooks.endApplication = [] {};
    auto form = std::make_unique<frmcovercreator>(hooks);
    form->Form_Load();
    form->slotFor(CoverKind::Front)->setPicture(LoadPicture(photos[0]));
    form->slotFor(CoverKind::Inside)->setPicture(LoadPicture(photos[1]));
    form->slotFor(CoverKind::Back)->setPicture(LoadPicture(photos[2]));
    form->slotFor(CoverKind::DVD)->setPicture(LoadPicture(photos[0]));
    QApplication::processEvents();

    struct Job { const char *name; QList<CoverKind> kinds; qint64 sourceBytes; };
    const Job jobs[] = {
        {"three inserts (Front, Inside, Back; 2 Letter pages)", {CoverKind::Front, CoverKind::Inside, CoverKind::Back}, photoBytes},
        {"DVD (1 Legal page)", {CoverKind::DVD}, QFileInfo(photos[0]).size()},
    };
    const QString spool = cupsDir + QStringLiteral("/spool");
    for (const Job &job : jobs) {
        for (CoverKind k : CoverCatalogue::kinds())
            form->checkFor(k)->setValue(job.kinds.contains(k) ? 1 : 0);
        form->cmdPrint()->setEnabled(true);
        qint64 printTotal = 0;
        qint64 previewTotal = 0;
        for (int r = 0; r < runs; ++r) {
            run(QStringLiteral("cupsdisable"), {QStringLiteral("Bench")});
            run(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Bench")});
            QThread::msleep(200);
            const long before = statusKb("VmRSS:");
            resetPeak();
            QElapsedTimer timer;
            timer.start();
            form->cmdPrint()->click();
            const qint64 ms = timer.elapsed();
            const long peak = statusKb("VmHWM:");
            QThread::msleep(300);
            const qint64 spooled = spooledBytes(spool);
            std::printf("%s, run %d: %lld ms, peak RSS %.0f MB (%.0f MB before the click), document %.1f MB (%.2f x the pictures' files)\n",
                        job.name, r + 1, static_cast<long long>(ms), peak / 1024.0, before / 1024.0, spooled / 1e6,
                        double(spooled) / double(job.sourceBytes));
            std::fflush(stdout);
            printTotal += ms;

            // The preview: the same selection, plan and painter, every page drawn.
            resetPeak();
            QElapsedTimer previewTimer;
            previewTimer.start();
            SystemPrinter printer;
            const CoverPrintJob::Selection selection = CoverPrintJob::readSelection(*form);
            const PrinterCapabilities caps = printer.capabilities();
            SheetPlan plan = SheetPlanner::plan(PrintGroups::printedOf(selection.ticked), PaperPolicy::Automatic, caps);
            PrintPreview preview(selection, plan, caps, form.get());
            preview.view()->updatePreview();
            const qint64 previewMs = previewTimer.elapsed();
            previewTotal += previewMs;
            std::printf("%s, preview run %d: %lld ms for %d pages, peak RSS %.0f MB\n", job.name, r + 1,
                        static_cast<long long>(previewMs), preview.view()->pageCount(), statusKb("VmHWM:") / 1024.0);
            std::fflush(stdout);
        }
        std::printf("%s: preview / print job = %.2f (mean %lld ms against %lld ms)\n", job.name,
                    double(previewTotal) / double(std::max<qint64>(1, printTotal)),
                    static_cast<long long>(previewTotal / runs), static_cast<long long>(printTotal / runs));
    }
    run(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Bench")});
    form.reset();
    run(scripts + QStringLiteral("cups-stop.sh"), {cupsDir});
    return 0;
}
