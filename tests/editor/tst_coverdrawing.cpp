// The slot and the editor draw a cover with words as the print does: each
// drawing equals the printed PDF's page rendered at the same resolution, a
// few pixels of antialiasing apart.
#include "App.h"
#include "CoverCanvas.h"
#include "CoverEditor.h"
#include "CoverPrintJob.h"
#include "CoverSet.h"
#include "CoverWords.h"
#include "ImageControl.h"
#include "PaperSizes.h"
#include "PdfDevice.h"
#include "SheetPainter.h"
#include "SlotPictures.h"
#include "frmcovercreator.h"

#include <QCheckBox>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage picture()
{
    QImage image(600, 450, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 600, 450);
    g.setColorAt(0, QColor(250, 220, 120));
    g.setColorAt(1, QColor(40, 90, 200));
    p.fillRect(image.rect(), g);
    p.fillRect(120, 100, 200, 150, QColor(200, 30, 30));
    return image;
}

CoverWords words()
{
    WordBlock title;
    title.role = WordRole::Title;
    title.text = QStringLiteral("Night Harbour");
    title.bold = true;
    title.color = Qt::white;
    title.effect = WordRun::Effect::Outline;
    title.effectColor = Qt::black;
    WordBlock artist;
    artist.role = WordRole::Artist;
    artist.text = QStringLiteral("The Lantern Keepers");
    artist.sizePt = 16;
    artist.anchor = WordAnchor::Bottom;
    CoverWords w;
    w.blocks = {title, artist};
    return w;
}

// The cover as the print draws it: a PDF of its sheet on a printer with no
// border, so the cover sits at the page's corner, rendered at `dpi`.
QImage printed(const CoverSet &set, CoverKind kind, double dpi, const QString &dir)
{
    PrinterCapabilities caps;
    caps.name = QStringLiteral("Borderless");
    caps.papers = {PaperOffer{PaperSizes::Letter, {}}, PaperOffer{PaperSizes::Legal, {}}};
    caps.defaultPaper = PaperSizes::Letter;
    const CoverSelection selection = set.selection();
    const SheetPlan plan = CoverPrintJob::plannedFor({kind}, selection, caps, PaperPolicy::Automatic);
    if (plan.sheets.size() != 1)
        return {};
    const PlannedSheet &sheet = plan.sheets.first();
    const SheetGeometry geometry = SheetGeometry::forPage(PaperSizes::pageSize(sheet.paper), sheet.orientation, {}, 300);
    const QString pdf = dir + QStringLiteral("/cover.pdf");
    {
        QFile out(pdf);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        PdfDevice device(&out, 300);
        device.setPage(PaperSizes::pageSize(sheet.paper), sheet.orientation == 2);
        QPainter painter(&device);
        if (!SheetPainter::paintSheet(painter, geometry, CoverPrintJob::coversFor(sheet, selection)))
            return {};
        painter.end();
        if (!device.finish())
            return {};
    }
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi, 'f', 4), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, dir + QStringLiteral("/page")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QRectF cut = SheetPainter::deviceRect(geometry.atResolution(dpi), sheet.covers.first().rect);
    return QImage(dir + QStringLiteral("/page.png")).convertToFormat(QImage::Format_RGB32).copy(cut.toAlignedRect());
}

int channelDiff(QRgb p, QRgb q)
{
    return std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
}

// Pixels of `a` plainly different from `b` and from every neighbour of that
// place in `b`: an edge that two rasterisers soften a pixel or two apart
// (hinting, antialiasing) counts as the same.
int unmatched(const QImage &a, const QImage &b)
{
    constexpr int Reach = 1;
    int n = 0;
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool found = false;
            for (int dy = -Reach; dy <= Reach && !found; ++dy)
                for (int dx = -Reach; dx <= Reach && !found; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    found = xx >= 0 && yy >= 0 && xx < w && yy < h && channelDiff(a.pixel(x, y), b.pixel(xx, yy)) <= 64;
                }
            n += found ? 0 : 1;
        }
    return n;
}

int differing(const QImage &a, const QImage &b)
{
    return std::max(unmatched(a, b), unmatched(b, a));
}

} // namespace

class CoverDrawingTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<frmcovercreator> m_window;

private slots:
    void initTestCase()
    {
        qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath(QStringLiteral("no-cups.sock"))));
        App::setPath(m_dir.path());
    }

    void init()
    {
        m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void the_slot_and_the_editor_draw_what_prints_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("placed");
        QTest::newRow("slot, Fill") << "slot" << int(FitMode::Fill) << false;
        QTest::newRow("slot, Fit") << "slot" << int(FitMode::Fit) << false;
        QTest::newRow("slot, turned by hand") << "slot" << int(FitMode::Stretch) << true;
        QTest::newRow("editor, Fill") << "editor" << int(FitMode::Fill) << false;
        QTest::newRow("editor, turned by hand") << "editor" << int(FitMode::Fit) << true;
    }

    void the_slot_and_the_editor_draw_what_prints()
    {
        QFETCH(QString, where);
        QFETCH(int, mode);
        QFETCH(bool, placed);
        const CoverKind kind = CoverKind::Front;
        CoverSet &set = m_window->coverSet();
        set.setPicture(kind, Picture::fromImage(picture()));
        set.setFitMode(kind, FitMode(mode));
        QJsonObject extra;
        extra.insert(QLatin1String(CoverWords::Key), words().toJson());
        if (placed)
            extra.insert(QLatin1String(PicturePlacement::Key), PicturePlacement{QRectF(80, 40, 300, 300), 90}.toJson());
        set.setExtra(kind, extra);
        set.setTicked(kind, true);

        QImage shown;
        QRectF cover;
        if (where == QLatin1String("slot")) {
            ImageControl *slot = m_window->slotFor(kind);
            shown = slot->grab().toImage().convertToFormat(QImage::Format_RGB32);
            cover = slot->coverRect();
        } else {
            CoverEditor *editor = m_window->slotPictures()->editCover(kind);
            editor->findChild<QCheckBox *>(QStringLiteral("Guides"))->setChecked(false);
            editor->canvas()->resize(700, 560);
            shown = editor->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            cover = editor->canvas()->coverRect();
        }
        // Whole pixels, so that the print's page renders with the cover on the same grid.
        QVERIFY(qAbs(cover.width() - std::round(cover.width())) < 1e-6 || where == QLatin1String("editor"));
        const double dpi = cover.width() / (CoverPanels::sizeMm(kind).width() / 25.4);
        const QImage print = printed(set, kind, dpi, m_dir.path());
        QVERIFY(!print.isNull());
        const QImage drawn = shown.copy(cover.toAlignedRect()).scaled(print.size());
        const int off = differing(drawn, print);
        if (qEnvironmentVariableIsSet("KOVRA_DRAWING_DUMP")) {
            drawn.save(qEnvironmentVariable("KOVRA_DRAWING_DUMP") + QStringLiteral("/%1-drawn.png").arg(QTest::currentDataTag()));
            print.save(qEnvironmentVariable("KOVRA_DRAWING_DUMP") + QStringLiteral("/%1-print.png").arg(QTest::currentDataTag()));
            QImage mask = drawn.copy();
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x)
                    mask.setPixel(x, y, channelDiff(drawn.pixel(x, y), print.pixel(x, y)) > 64 ? qRgb(255, 0, 255) : qRgb(255, 255, 255));
            mask.save(qEnvironmentVariable("KOVRA_DRAWING_DUMP") + QStringLiteral("/%1-mask.png").arg(QTest::currentDataTag()));
        }
        const int pixels = print.width() * print.height();
        // A mistake (a word missing, moved or the picture placed otherwise) changes thousands.
        QVERIFY2(off <= pixels / 100, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(off).arg(pixels)));
        // And the check is not blind: without the words, it does see them gone.
        QJsonObject bare = extra;
        bare.remove(QLatin1String(CoverWords::Key));
        set.setExtra(kind, bare);
        const QImage printedBare = printed(set, kind, dpi, m_dir.path());
        const int bareOff = differing(drawn, printedBare);
        QVERIFY2(bareOff > 5 * off, qPrintable(QStringLiteral("%1 differ without the words, %2 with them").arg(bareOff).arg(off)));
    }
};

QTEST_MAIN(CoverDrawingTest)
#include "tst_coverdrawing.moc"
