// Times saving a 6000 x 4000 picture through cGdiPlus as JPEG at quality 85,
// PNG and GIF (and BMP, TIFF for reference). Prints the median of a few runs
// and the file sizes; last, PNG at zlib's default effort for comparison.
// Usage: bench_imaging_save [runs] [folder]
#include "PictureBox.h"
#include "cGdiPlus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Something like a photograph: smooth light, shapes with edges, sensor noise.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(9)) - 4;
            const int r = std::clamp(60 + x * 150 / width + noise, 0, 255);
            const int g = std::clamp(40 + y * 160 / height + noise, 0, 255);
            const int b = std::clamp(120 + ((x / 7 + y / 5) % 64) + noise, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(int(random.bounded(360)), 180, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), random.bounded(100, 700),
                      random.bounded(100, 700));
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();

    PictureBox box;
    box.setPicture(Picture::fromImage(photoLike(6000, 4000)));
    cGdiPlus gdip;

    QTextStream out(stdout);
    out << "Saving 6000 x 4000 (24 MP), median of " << runs << " runs\n";
    for (const char *name : {"cover.jpg", "cover.png", "cover.gif", "cover.bmp", "cover.tif"}) {
        const QString file = folder + QLatin1Char('/') + QLatin1String(name);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!gdip.PictureBoxToFile(box, file, 85)) {
                out << name << ": not saved\n";
                return 1;
            }
            times.push_back(timer.nsecsElapsed() / 1e9);
        }
        std::sort(times.begin(), times.end());
        out << QString::asprintf("%-10s %7.2f s  %7.1f MB\n", name, times[times.size() / 2],
                                 QFileInfo(file).size() / 1e6);
        out.flush();
    }

    // For comparison: Qt's PNG writer at zlib's default effort, which the
    // exporter does not use.
    const QString reference = folder + QStringLiteral("/reference.png");
    std::vector<double> times;
    const QImage pixels = box.picture().fullImage();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QImageWriter writer(reference, "png");
        if (!writer.write(pixels)) {
            out << "reference.png: not saved\n";
            return 1;
        }
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    out << QString::asprintf("%-10s %7.2f s  %7.1f MB  (zlib's default effort)\n", "png", times[times.size() / 2],
                             QFileInfo(reference).size() / 1e6);
    return 0;
}
