#pragma once

// What the benchmarks share: photograph-like test pictures, whole processes
// timed with the peak memory the kernel counted for them, medians, and the
// machine's state printed beside the figures.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline QString firstLineOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // time(1) puts "Command exited with non-zero status N" first when it did.
    QString last;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            last = QString::fromLocal8Bit(line).trimmed();
    return last;
}

inline double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One whole process: its wall time from spawn to exit, its peak resident set
// and its status. The peak is /usr/bin/time's report of the program: the
// kernel carries a process's high-water mark across fork and exec, so a
// child spawned straight from this (large) process would be charged with
// this one's memory; spawned from the small `time`, it is charged its own.
struct Process
{
    double ms = 0;
    long peakKb = 0;
    int status = -1; // exit status; -1 when it could not start or was killed
};

inline Process runProcess(const QStringList &program, const QString &quietOutput = QStringLiteral("/dev/null"))
{
    static const QString peakFile = [] {
        char name[] = "/tmp/kovra-bench-peak-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return QString::fromLocal8Bit(name);
    }();
    const bool timed = QFile::exists(QStringLiteral("/usr/bin/time"));
    QStringList command = program;
    if (timed)
        command = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%M"),
                              QStringLiteral("-o"), peakFile} + program;
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const QByteArray sink = QFile::encodeName(quietOutput);
    posix_spawn_file_actions_addopen(&files, 1, sink.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&files, 2, sink.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    Process p;
    const double start = nowMs();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return p;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    p.ms = nowMs() - start;
    p.peakKb = timed ? firstLineOf(peakFile).toLong() : usage.ru_maxrss;
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return p;
}

// Something like a photograph: smooth light, edges and sensor grain, so a
// quality-90 JPEG of it comes out at a camera's size (about a third of a
// byte a pixel). Made in bands, so a 96-megapixel one needs no 384 MB image.
inline bool writePhotoJpeg(const QString &path, const QSize &size, int seed)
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
    if (image.isNull())
        return false;
    QRandomGenerator rng{quint32(seed)};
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
        p.drawEllipse(QPoint(rng.bounded(size.width()), rng.bounded(size.height())),
                      50 + rng.bounded(size.width() / 15), 50 + rng.bounded(size.height() / 13));
    p.end();
    return image.save(path, "jpeg", 90);
}

// The size of an N-megapixel camera picture, 3:2.
inline QSize megapixels(int mp)
{
    switch (mp) {
    case 12: return {4240, 2830};
    case 24: return {6000, 4000};
    case 96: return {12000, 8000};
    default: {
        const int w = int(std::lround(std::sqrt(mp * 1e6 * 1.5)));
        return {w, int(std::lround(w / 1.5))};
    }
    }
}

inline QString firstLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readLine()).trimmed();
}

// The date, the machine and its load, printed above a table so that it can
// be pasted with them.
inline void printMachine()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly))
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = QString::fromLocal8Bit(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
    std::printf("date: %s\n", qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)));
    std::printf("machine: %s, %ld cores, %s\n", qPrintable(cpu), sysconf(_SC_NPROCESSORS_ONLN),
                qPrintable(QSysInfo::prettyProductName()));
    std::printf("load average (1, 5, 15 min): %s\n\n",
                qPrintable(firstLine(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 2)));
}

// "NAME=PATH" for a program to time, as given on the command line.
struct Program
{
    QString name;
    QString path;
};

inline Program program(const QString &given)
{
    const qsizetype eq = given.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return {given.section(QLatin1Char('/'), -1), given};
    return {given.left(eq), given.mid(eq + 1)};
}

} // namespace Bench
