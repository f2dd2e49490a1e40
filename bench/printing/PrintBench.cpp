// Printing speed and memory as a user meets them: whole processes, from the
// command to the finished output, against the floor of decoding the job's
// pictures once (one `djpeg -outfile /dev/null` process per picture, in
// sequence), all measured in the same run, A B A B, medians.
//
// Jobs: three inserts (Front, Inside, Back on two Letter pages) and a DVD
// (one Legal page), from photograph-like JPEGs of 12, 24 and 96 megapixels
// at quality 90; each job is given only the pictures it prints. Routes:
//   pdf   `kovra2 --print --pdf FILE ...` until the process ends;
//   cups  `kovra2 --print --printer Bench ...` until the PDF the private
//         queue writes (generic PDF driver, its filters included) is done.
// Peak memory is the kovra2 process's own (getrusage of the child, as
// /usr/bin/time -v reports it).
//
//   build/bench/printing_bench [--runs N] [--sizes 12,24,96] [--routes pdf,cups]
//                              [--glabels] [NAME=PATH/TO/kovra2 ...]
//
// With no program named, the build's own kovra2 is timed. Name two (say
// before=... after=...) to compare builds in one run. --glabels adds
// `glabels-3-batch` printing the same pages into a PDF (Debian package
// glabels), with the templates this benchmark writes for it.
//
// A private CUPS server runs in a folder the print filters (user lp) can
// reach, so this works as root too.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <cstdio>
#include <vector>

namespace {

const QString Queue = QStringLiteral("Bench");

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

int activeJobs()
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n;
}

bool waitForQueue(int timeoutMs = 180000)
{
    QElapsedTimer timer;
    timer.start();
    while (activeJobs() > 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(1000);
    }
    return true;
}

struct Job
{
    const char *name;
    QStringList options; // one per picture, in order
};
const Job Jobs[] = {
    {"three inserts", {QStringLiteral("--front"), QStringLiteral("--inside"), QStringLiteral("--back")}},
    {"DVD", {QStringLiteral("--dvd")}},
};

struct Figures
{
    std::vector<double> ms;
    long peakKb = 0;
    int failures = 0;
    void add(const Bench::Process &p)
    {
        if (p.status != 0)
            ++failures;
        ms.push_back(p.ms);
        peakKb = std::max(peakKb, p.peakKb);
    }
};

// glabels-3-batch's input for the same pages: a template whose one label is
// the whole sheet, and the job's pictures placed on it as image objects in
// inches from the paper's corner, each record of a merge file one sheet.
struct GlabelsJob
{
    QString file;
    QString merge;
};

QString inches(double v)
{
    return QString::number(v, 'f', 4) + QStringLiteral("in");
}

GlabelsJob writeGlabels(const QString &dir, const QString &key, bool legal, const QStringList &pictures)
{
    // Where the covers land on paper: a typical printer's border (0.25 in,
    // 0.5 in), as Kovra 2 places them from the printable area's corner.
    struct Place { double x, y, w, h; int sheet; };
    QList<Place> places;
    if (legal)
        places = {{0.5, 0.25, 10.6875, 7.125, 0}};
    else
        places = {{0.25, 0.5, 4.75, 4.75, 0}, {0.25, 0.5 + 5.2521, 4.75, 4.75, 0}, {0.25, 0.5, 5.9, 4.65, 1}};
    const double pw = legal ? 14 : 8.5, ph = legal ? 8.5 : 11;
    QString objects;
    for (int i = 0; i < places.size(); ++i) {
        const Place &p = places[i];
        objects += QStringLiteral("    <Object-image x=\"%1\" y=\"%2\" w=\"%3\" h=\"%4\" lock_aspect_ratio=\"False\" "
                                  "field=\"p%5\">\n      <Object-affine a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" "
                                  "a5=\"0\"/>\n    </Object-image>\n")
                       .arg(inches(p.x), inches(p.y), inches(p.w), inches(p.h))
                       .arg(i);
    }
    QString merge;
    QString header;
    for (int i = 0; i < places.size(); ++i)
        header += (i ? QStringLiteral(",") : QString()) + QStringLiteral("p%1").arg(i);
    merge += header + QLatin1Char('\n');
    for (int sheet = 0; sheet < 2; ++sheet) {
        QStringList cells;
        bool any = false;
        for (int i = 0; i < places.size(); ++i) {
            const bool here = places[i].sheet == sheet;
            cells << (here ? pictures.value(i) : QString());
            any = any || here;
        }
        if (any)
            merge += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    const QString paper = legal ? QStringLiteral("US-Legal") : QStringLiteral("US-Letter");
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<Glabels-document xmlns=\"http://glabels.org/xmlns/3.0/\">\n"
        "  <Template brand=\"Bench\" part=\"%1\" size=\"%2\" description=\"whole sheet\">\n"
        "    <Meta category=\"label\"/>\n"
        "    <Label-rectangle id=\"0\" width=\"%3\" height=\"%4\" round=\"0in\" x_waste=\"0in\" y_waste=\"0in\">\n"
        "      <Markup-margin size=\"0in\"/>\n"
        "      <Layout nx=\"1\" ny=\"1\" x0=\"0in\" y0=\"0in\" dx=\"%3\" dy=\"%4\"/>\n"
        "    </Label-rectangle>\n"
        "  </Template>\n"
        "  <Objects id=\"0\" rotate=\"%5\">\n%6  </Objects>\n"
        "  <Merge type=\"Text/Comma/Line1Keys\" src=\"%7\"/>\n"
        "</Glabels-document>\n")
        .arg(key, paper, inches(legal ? 8.5 : 8.5), inches(legal ? 14 : 11), legal ? QStringLiteral("True") : QStringLiteral("False"),
             objects, dir + QStringLiteral("/") + key + QStringLiteral(".csv"));
    Q_UNUSED(pw);
    Q_UNUSED(ph);
    GlabelsJob job{dir + QStringLiteral("/") + key + QStringLiteral(".glabels"),
                   dir + QStringLiteral("/") + key + QStringLiteral(".csv")};
    QFile f(job.file);
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
    QFile m(job.merge);
    m.open(QIODevice::WriteOnly);
    m.write(merge.toUtf8());
    return job;
}

void printRow(const char *what, const Figures &f, double floorMs)
{
    const double ms = Bench::median(f.ms);
    std::printf("| %-28s | %8.0f ms | %6.2f | %7.0f MB |%s\n", what, ms, floorMs > 0 ? ms / floorMs : 0.0,
                f.peakKb / 1024.0, f.failures ? " (some runs failed)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    QList<int> sizes{12, 24, 96};
    QStringList routes{QStringLiteral("pdf"), QStringLiteral("cups")};
    bool glabels = false;
    QList<Bench::Program> programs;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(QLatin1Char(',')))
                sizes << s.toInt();
        } else if (a == QLatin1String("--routes") && i + 1 < args.size())
            routes = args[++i].split(QLatin1Char(','));
        else if (a == QLatin1String("--glabels"))
            glabels = true;
        else
            programs << Bench::program(a);
    }
    if (programs.isEmpty())
        programs << Bench::Program{QStringLiteral("kovra2"), QStringLiteral(KOVRA_APP_DIR "/kovra2")};

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kovra-bench-XXXXXX"));
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KOVRA_BENCH_KEEP"));
    // The print filters run as user lp: they must get through to the queue's
    // output folder (the pictures are read by kovra2 only).
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QString cupsDir = dir.filePath(QStringLiteral("cups"));
    qputenv("CUPS_SERVER", (cupsDir + QStringLiteral("/cups.sock")).toLocal8Bit());
    qputenv("HOME", (cupsDir + QStringLiteral("/home")).toLocal8Bit());
    qputenv("CUPS_SERVERROOT", (cupsDir + QStringLiteral("/etc")).toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    const QString scripts = QStringLiteral(KOVRA_SOURCE_DIR "/scripts/");
    if (routes.contains(QLatin1String("cups"))) {
        const QString started = run(scripts + QStringLiteral("cups-start.sh"), {cupsDir, Queue});
        if (!started.contains(QStringLiteral("CUPS_SERVER="))) {
            std::fprintf(stderr, "private cupsd did not start: %s\n", qPrintable(started));
            return 1;
        }
    }
    const QString output = cupsDir + QStringLiteral("/out/") + Queue + QStringLiteral(".pdf");
    const QString pdf = dir.filePath(QStringLiteral("covers.pdf"));
    const QString glabelsBatch = QStandardPaths::findExecutable(QStringLiteral("glabels-3-batch"));
    if (glabels && glabelsBatch.isEmpty()) {
        std::fprintf(stderr, "glabels-3-batch not found (Debian package glabels)\n");
        glabels = false;
    }

    Bench::printMachine();
    std::printf("%d runs each, medians; programs and floor taken in turn within each run\n", runs);
    for (const Bench::Program &p : programs)
        std::printf("  %s = %s\n", qPrintable(p.name), qPrintable(p.path));
    std::printf("\n");
    for (int mp : sizes) {
        const QSize size = Bench::megapixels(mp);
        QStringList photos;
        qint64 bytes = 0;
        for (int i = 0; i < 3; ++i) {
            photos << dir.filePath(QStringLiteral("photo%1-%2.jpg").arg(mp).arg(i));
            Bench::writePhotoJpeg(photos.last(), size, i + 1);
            bytes += QFileInfo(photos.last()).size();
        }
        for (const Job &job : Jobs) {
            const QStringList files = photos.mid(0, job.options.size());
            QStringList covers;
            for (int i = 0; i < files.size(); ++i)
                covers << job.options[i] << files[i];
            std::printf("%d MP (%d x %d, %.1f MB a picture), %s:\n", mp, size.width(), size.height(),
                        bytes / 3 / 1e6, job.name);
            std::printf("| %-28s | %11s | %6s | %10s |\n", "", "median", "/floor", "peak mem");
            std::printf("|---|---|---|---|\n");
            Figures floor;
            QMap<QString, Figures> byRoute; // "route name"
            Figures glabelsFigures;
            bool glabelsEmpty = false;
            GlabelsJob glabelsJob;
            if (glabels)
                glabelsJob = writeGlabels(dir.path(), QStringLiteral("%1-%2").arg(QLatin1String(job.name).left(3)).arg(mp),
                                          job.options.size() == 1, files);
            for (int r = 0; r < runs; ++r) {
                // The floor: each picture decoded once, a process each, one after another.
                Bench::Process sum;
                sum.status = 0;
                for (const QString &f : files) {
                    const Bench::Process d =
                        Bench::runProcess({QStringLiteral("djpeg"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), f});
                    sum.ms += d.ms;
                    sum.peakKb = std::max(sum.peakKb, d.peakKb);
                    sum.status = d.status != 0 ? d.status : sum.status;
                }
                floor.add(sum);
                for (const Bench::Program &program : programs) {
                    for (const QString &route : routes) {
                        Figures &f = byRoute[route + QLatin1Char(' ') + program.name];
                        if (route == QLatin1String("pdf")) {
                            QFile::remove(pdf);
                            f.add(Bench::runProcess(QStringList{program.path, QStringLiteral("--print"),
                                                                QStringLiteral("--pdf"), pdf} + covers));
                        } else {
                            QFile::remove(output);
                            const double start = Bench::nowMs();
                            Bench::Process p = Bench::runProcess(QStringList{program.path, QStringLiteral("--print"),
                                                                             QStringLiteral("--printer"), Queue} + covers);
                            if (!waitForQueue() || !QFileInfo::exists(output))
                                p.status = 1;
                            p.ms = Bench::nowMs() - start;
                            f.add(p);
                        }
                    }
                }
                if (glabels) {
                    const QString out = dir.filePath(QStringLiteral("glabels.pdf"));
                    QFile::remove(out);
                    Bench::Process p = Bench::runProcess(
                        {glabelsBatch, QStringLiteral("-i"), glabelsJob.merge, QStringLiteral("-o"), out, glabelsJob.file});
                    if (!QFileInfo::exists(out))
                        p.status = 1;
                    // A page without its pictures is a few hundred bytes.
                    glabelsEmpty = glabelsEmpty || QFileInfo(out).size() < 10000;
                    glabelsFigures.add(p);
                }
            }
            const double floorMs = Bench::median(floor.ms);
            printRow("floor: djpeg per picture", floor, floorMs);
            for (auto it = byRoute.cbegin(); it != byRoute.cend(); ++it) {
                const QString what = it.key().startsWith(QLatin1String("pdf"))
                                         ? QStringLiteral("--pdf, %1").arg(it.key().section(QLatin1Char(' '), 1))
                                         : QStringLiteral("CUPS to its PDF, %1").arg(it.key().section(QLatin1Char(' '), 1));
                printRow(qPrintable(what), it.value(), floorMs);
            }
            if (glabels) {
                printRow("glabels-3-batch", glabelsFigures, floorMs);
                if (glabelsEmpty)
                    std::printf("  (glabels-3-batch wrote its pages without the pictures)\n");
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (routes.contains(QLatin1String("cups")))
        run(scripts + QStringLiteral("cups-stop.sh"), {cupsDir});
    return 0;
}
