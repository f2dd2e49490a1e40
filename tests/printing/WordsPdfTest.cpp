#include "CommandLinePrint.h"
#include "CoverPanels.h"
#include "CupsPrinterInfo.h"
#include "PaperSizes.h"
#include "PdfDevice.h"
#include "PdfProbe.h"
#include "SheetPainter.h"
#include "SheetPlan.h"
#include "WordLayout.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

struct Word
{
    QString text;
    QRectF box; // points, from the page's top-left
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<Word> wordsOf(const QString &pdf)
{
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    const QString xml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append(Word{text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// The cover on the page, points from the top-left: where its stretched picture lies.
QRectF coverOn(const QString &pdf)
{
    const PdfProbe probe = PdfProbe::read(pdf);
    if (probe.pages.isEmpty() || probe.pages.first().images.isEmpty())
        return {};
    const PdfProbe::Page &page = probe.pages.first();
    const QRectF b = page.images.first().bounds();
    return QRectF(b.left(), page.mediaBox.height() - b.bottom(), b.width(), b.height());
}

QRectF onPage(const QRectF &cover, const QRectF &mm)
{
    return QRectF(cover.left() + mm.left() * PointsPerMm, cover.top() + mm.top() * PointsPerMm,
                  mm.width() * PointsPerMm, mm.height() * PointsPerMm);
}

// Right-to-left words come out between direction marks.
QString withoutMarks(QString s)
{
    return s.remove(QChar(0x202B)).remove(QChar(0x202C)).remove(QChar(0x202A)).remove(QChar(0x200F));
}

QImage blankPicture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(230, 240, 255));
    return image;
}

} // namespace

class WordsPdfTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;

    QString tracksFile(int count)
    {
        const QString path = m_dir.filePath(QStringLiteral("tracks%1.txt").arg(count));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        for (int i = 1; i <= count; ++i)
            f.write(QStringLiteral("Song %1 4:0%2\n").arg(i).arg(i % 10).toUtf8());
        return path;
    }

    CommandLinePrint::Outcome print(CoverKind kind, const QString &pdf, const QString &title, const QString &artist,
                                    const QString &tracks)
    {
        CommandLinePrint::Request request;
        request.covers.insert(kind, m_picture);
        request.pdf = pdf;
        request.title = title;
        request.artist = artist;
        request.tracks = tracks;
        return CommandLinePrint::run(request);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(blankPicture().save(m_picture));
    }

    void words_print_as_text_inside_their_panels_data()
    {
        QTest::addColumn<CoverKind>("kind");
        QTest::addColumn<int>("tracks");
        QTest::newRow("CD back insert, 40 tracks") << CoverKind::Back << 40;
        QTest::newRow("DVD, 12 tracks") << CoverKind::DVD << 12;
        QTest::newRow("slim, 20 tracks") << CoverKind::SLIM << 20;
        QTest::newRow("CD front") << CoverKind::Front << 0;
    }
    void words_print_as_text_inside_their_panels()
    {
        QFETCH(CoverKind, kind);
        QFETCH(int, tracks);
        const QString pdf = m_dir.filePath(QStringLiteral("panels.pdf"));
        const CommandLinePrint::Outcome out = print(kind, pdf, QStringLiteral("Alpha Title"), QStringLiteral("Beta Artist"),
                                                    tracks ? tracksFile(tracks) : QString());
        QVERIFY2(out.status == CommandLinePrint::Done, qPrintable(out.message));
        const QRectF cover = coverOn(pdf);
        QVERIFY(!cover.isEmpty());
        const QList<Word> words = wordsOf(pdf);
        QVERIFY(!words.isEmpty());

        const QList<CoverPanel> panels = CoverPanels::of(kind);
        int onSpine = 0;
        int songs = 0;
        for (const Word &w : words) {
            // Each word lies whole inside one panel.
            const auto in = std::find_if(panels.begin(), panels.end(), [&](const CoverPanel &p) {
                return onPage(cover, p.mm).adjusted(-0.1, -0.1, 0.1, 0.1).contains(w.box);
            });
            QVERIFY2(in != panels.end(), qPrintable(w.text));
            if (in->role == PanelRole::Spine)
                ++onSpine;
            if (w.text == QLatin1String("Song")) {
                QCOMPARE(int(in->role), int(PanelRole::Back));
                ++songs;
            }
        }
        QCOMPARE(songs, tracks);
        const int spines = int(std::count_if(panels.begin(), panels.end(),
                                             [](const CoverPanel &p) { return p.role == PanelRole::Spine; }));
        // "Beta Artist - Alpha Title" on every spine: five words each.
        QCOMPARE(onSpine, spines * 5);

        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!rows.isEmpty());
        for (const QString &row : rows)
            QVERIFY2(row.contains(QRegularExpression(QStringLiteral(R"(\syes\s+yes\s)"))), qPrintable(row));
        // The words are text, not pictures: the cover's picture is the only one.
        QCOMPARE(PdfProbe::read(pdf).pages.first().images.size(), 1);
    }

    void spine_words_are_centred_inside_the_folds_and_read_their_way_data()
    {
        QTest::addColumn<CoverKind>("kind");
        QTest::newRow("CD back insert") << CoverKind::Back;
        QTest::newRow("DVD") << CoverKind::DVD;
        QTest::newRow("PSP") << CoverKind::PSP;
    }
    void spine_words_are_centred_inside_the_folds_and_read_their_way()
    {
        QFETCH(CoverKind, kind);
        const QString pdf = m_dir.filePath(QStringLiteral("spine.pdf"));
        CommandLinePrint::Request request;
        request.covers.insert(kind, m_picture);
        request.pdf = pdf;
        request.spine = QStringLiteral("First Second Third");
        const CommandLinePrint::Outcome out = CommandLinePrint::run(request);
        QVERIFY2(out.status == CommandLinePrint::Done, qPrintable(out.message));
        const QRectF cover = coverOn(pdf);
        const QList<Word> words = wordsOf(pdf);
        int index = 0;
        for (const CoverPanel &panel : CoverPanels::of(kind)) {
            if (panel.role != PanelRole::Spine)
                continue;
            const QRectF spine = onPage(cover, panel.mm);
            QRectF all;
            QMap<QString, QRectF> byText;
            for (const Word &w : words)
                if (spine.contains(w.box.center())) {
                    all = all.united(w.box);
                    byText.insert(w.text, w.box);
                }
            QCOMPARE(byText.size(), 3);
            const double mm = 1 / PointsPerMm;
            QVERIFY2(std::abs(all.center().x() - spine.center().x()) * mm <= 0.2,
                     qPrintable(QString::number((all.center().x() - spine.center().x()) * mm)));
            QVERIFY2((all.left() - spine.left()) * mm >= 0.5, qPrintable(QString::number((all.left() - spine.left()) * mm)));
            QVERIFY2((spine.right() - all.right()) * mm >= 0.5, qPrintable(QString::number((spine.right() - all.right()) * mm)));
            // Top to bottom on the first spine; the second reads the other way.
            const bool down = index % 2 == 0;
            const double first = byText.value(QStringLiteral("First")).center().y();
            const double third = byText.value(QStringLiteral("Third")).center().y();
            QVERIFY(down ? first < third : first > third);
            ++index;
        }
        QVERIFY(index > 0);
    }

    void a_track_list_that_cannot_fit_is_refused_with_its_count()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
        QFile::remove(pdf);
        const CommandLinePrint::Outcome out = print(CoverKind::Back, pdf, {}, {}, tracksFile(120));
        QCOMPARE(out.status, int(CommandLinePrint::Failed));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(R"((\d+) lines would be left out)")).match(out.message);
        QVERIFY2(m.hasMatch(), qPrintable(out.message));
        // What the layout says does not fit, told as it is.
        CoverWords words;
        QFile f(tracksFile(120));
        QVERIFY(f.open(QIODevice::ReadOnly));
        words = CoverWords::defaults(CoverKind::Back, {}, {}, {}, QString::fromUtf8(f.readAll()), {});
        int leftOut = 0;
        for (const WordLayout::Unfit &u : WordLayout::layOut(CoverKind::Back, words).unfit)
            leftOut += u.lines;
        QCOMPARE(m.captured(1).toInt(), leftOut);
        QVERIFY(!QFile::exists(pdf));
    }

    void japanese_and_arabic_extract_as_given_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("font");
        QTest::newRow("Japanese title, Arabic artist") << QStringLiteral("東京の夜") << QStringLiteral("فيروز")
                                                       << QString();
        QTest::newRow("in a font that has neither") << QStringLiteral("夜の歌") << QStringLiteral("أم كلثوم")
                                                    << QStringLiteral("DejaVu Serif");
    }
    void japanese_and_arabic_extract_as_given()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, font);
        const QString pdf = m_dir.filePath(QStringLiteral("scripts.pdf"));
        CommandLinePrint::Request request;
        request.covers.insert(CoverKind::Front, m_picture);
        request.pdf = pdf;
        request.title = title;
        request.artist = artist;
        request.font = font;
        const CommandLinePrint::Outcome out = CommandLinePrint::run(request);
        QVERIFY2(out.status == CommandLinePrint::Done, qPrintable(out.message));
        const QStringList lines = withoutMarks(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(title), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.contains(artist), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // An outline or a shadow is drawn, not written: each word is in the text once.
    void outlined_and_shadowed_words_are_text_once_data()
    {
        QTest::addColumn<int>("effect");
        QTest::newRow("outline") << int(WordRun::Effect::Outline);
        QTest::newRow("shadow") << int(WordRun::Effect::Shadow);
    }
    void outlined_and_shadowed_words_are_text_once()
    {
        QFETCH(int, effect);
        CoverWords words = CoverWords::defaults(CoverKind::Front, QStringLiteral("Readable Over Pictures"), {}, {}, {}, {});
        words.blocks[0].effect = WordRun::Effect(effect);
        const WordLayout::Result laid = WordLayout::layOut(CoverKind::Front, words);
        const QRectF frame(QPointF(0, 0), CoverSizes::size(CoverKind::Front));
        const SheetCover cover{Picture(), frame, frame, laid.words, frame};
        const QPageSize paper = PaperSizes::pageSize(PaperSizes::Letter);
        const SheetGeometry sheet = SheetGeometry::forPage(paper, 1, CupsPrinterInfo::typicalMargins(), 300);
        const QString pdf = m_dir.filePath(QStringLiteral("effect.pdf"));
        {
            QFile out(pdf);
            QVERIFY(out.open(QIODevice::WriteOnly));
            PdfDevice device(&out, 300);
            QVERIFY(device.setPage(paper, false));
            QPainter painter(&device);
            QVERIFY(SheetPainter::paintWords(painter, sheet, cover));
            painter.end();
            QVERIFY(device.finish());
        }
        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        QCOMPARE(text, QStringLiteral("Readable Over Pictures"));
        QVERIFY(PdfProbe::read(pdf).pages.first().images.isEmpty());
    }

    // The PDF's text and a QPainter's glyphs of the same layout cover the same pixels.
    void a_painter_draws_the_words_where_the_pdf_has_them()
    {
        constexpr double Dpi = 100;
        CoverWords words = CoverWords::defaults(CoverKind::DVD, QStringLiteral("Same Glyphs"), QStringLiteral("مكان"),
                                                {}, QStringLiteral("One 1:00\nTwo 2:00\n東京 3:00"), {});
        words.blocks[0].effect = WordRun::Effect::Outline;
        words.blocks[0].color = Qt::darkBlue;
        words.blocks[0].effectColor = Qt::red;
        const WordLayout::Result laid = WordLayout::layOut(CoverKind::DVD, words);
        QVERIFY(laid.unfit.isEmpty());
        const QPageSize paper = PaperSizes::pageSize(PaperSizes::Legal);
        const SheetGeometry sheet = SheetGeometry::forPage(paper, 2, CupsPrinterInfo::typicalMargins(), Dpi);
        const QRectF frame(QPointF(0, 0), CoverSizes::size(CoverKind::DVD));
        const SheetCover cover{Picture(), frame, frame, laid.words, frame};

        const QString pdf = m_dir.filePath(QStringLiteral("same.pdf"));
        {
            QFile out(pdf);
            QVERIFY(out.open(QIODevice::WriteOnly));
            PdfDevice device(&out, Dpi);
            QVERIFY(device.setPage(paper, true));
            QPainter painter(&device);
            QVERIFY(SheetPainter::paintWords(painter, sheet, cover));
            painter.end();
            QVERIFY(device.finish());
        }
        QImage painted(sheet.page.size().toSize(), QImage::Format_RGB32);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            QVERIFY(SheetPainter::paintWords(painter, sheet, cover));
        }
        const QString prefix = m_dir.filePath(QStringLiteral("same"));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf, prefix});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        const QImage rendered = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(rendered.size(), painted.size());

        // Ink where either has it; apart where no pixel of the other within
        // one pixel comes close: more than antialiasing and rounding.
        const auto darkness = [](const QImage &image, int x, int y) {
            const QRgb c = image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
            return 765 - qRed(c) - qGreen(c) - qBlue(c);
        };
        const auto near = [&](const QImage &other, int x, int y, int d) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (std::abs(darkness(other, x + dx, y + dy) - d) <= 200)
                        return true;
            return false;
        };
        int ink = 0;
        int apart = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const int da = darkness(painted, x, y);
                const int db = darkness(rendered, x, y);
                if (da < 100 && db < 100)
                    continue;
                ++ink;
                if (!near(rendered, x, y, da) || !near(painted, x, y, db))
                    ++apart;
            }
        QVERIFY(ink > 500);
        QVERIFY2(apart < ink / 100, qPrintable(QStringLiteral("%1 of %2 pixels apart").arg(apart).arg(ink)));
    }
};

QTEST_MAIN(WordsPdfTest)
#include "WordsPdfTest.moc"
