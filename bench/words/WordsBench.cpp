// How long words take: laying out the CD back insert again after one typed
// letter, against one 16 ms frame; and a PDF with words against the same PDF
// without them. Medians of interleaved runs, in one process.
#include "CommandLinePrint.h"
#include "WordLayout.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString tracks(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("A song with a title of some length %1 4:%2").arg(i).arg(i % 60, 2, 10, QLatin1Char('0')));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // One typed letter: the whole cover's words laid out again.
    CoverWords words = CoverWords::defaults(CoverKind::Back, QStringLiteral("Album"), QStringLiteral("Artist"), {},
                                            tracks(40), {});
    WordLayout::layOut(CoverKind::Back, words); // fonts loaded once, as in a running window
    std::vector<double> layouts;
    for (int i = 0; i < 60; ++i) {
        words.blocks.last().text += QLatin1Char('a' + i % 26);
        QElapsedTimer t;
        t.start();
        const WordLayout::Result r = WordLayout::layOut(CoverKind::Back, words);
        layouts.push_back(t.nsecsElapsed() / 1e6);
        if (r.words.isEmpty())
            return 1;
    }
    const double layout = median(layouts);
    std::printf("40-track back insert laid out again after one letter: %.2f ms median, %.2f of a 16 ms frame (goal <= 0.5)\n",
                layout, layout / 16.0);

    // The same cover written to a PDF with and without its words.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("back.jpg"));
    QImage image(2400, 1900, QImage::Format_RGB32);
    {
        QPainter p(&image);
        QLinearGradient g(0, 0, 2400, 1900);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(image.rect(), g);
    }
    image.save(picture, "JPEG", 90);
    CommandLinePrint::Request plain;
    plain.covers.insert(CoverKind::Back, picture);
    plain.pdf = dir.filePath(QStringLiteral("plain.pdf"));
    CommandLinePrint::Request withWords = plain;
    withWords.pdf = dir.filePath(QStringLiteral("words.pdf"));
    withWords.title = QStringLiteral("Album");
    withWords.artist = QStringLiteral("Artist");
    const QString list = dir.filePath(QStringLiteral("tracks.txt"));
    QFile f(list);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(tracks(40).toUtf8());
    f.close();
    withWords.tracks = list;
    std::vector<double> without;
    std::vector<double> with;
    for (int i = 0; i < 15; ++i) {
        for (const auto &[request, times] : {std::pair{&plain, &without}, std::pair{&withWords, &with}}) {
            QElapsedTimer t;
            t.start();
            if (CommandLinePrint::run(*request).status != CommandLinePrint::Done)
                return 1;
            times->push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::printf("PDF with words %.1f ms, without %.1f ms (medians): %.2fx (goal <= 1.1x)\n", median(with),
                median(without), median(with) / median(without));
    return 0;
}
