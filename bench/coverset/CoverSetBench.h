#pragma once

// What both cover-set benchmarks need: photograph-like pictures and a median of runs.

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <vector>

namespace CoverSetBench {

// Something like a photograph: smooth light, shapes with edges, sensor noise.
inline QImage photoLike(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(9)) - 4;
            line[x] = qRgb(std::clamp(60 + x * 150 / width + noise, 0, 255), std::clamp(40 + y * 160 / height + noise, 0, 255),
                           std::clamp(120 + ((x / 7 + y / 5) % 64) + noise, 0, 255));
        }
    }
    QPainter p(&image);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(int(random.bounded(360)), 180, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), random.bounded(100, 700), random.bounded(100, 700));
    }
    return image;
}

inline double median(const std::function<bool()> &work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace CoverSetBench
