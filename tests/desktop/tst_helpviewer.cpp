#include "App.h"
#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "CoverPrintJob.h"
#include "DesktopIntegration.h"
#include "FakeTrayIcon.h"
#include "HelpViewer.h"
#include "HelpWindow.h"
#include "MainWindowHooks.h"
#include "Printer.h"
#include "RecordingMsgBox.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

QString appDir()
{
    return qEnvironmentVariable("KOVRA_APP_DIR");
}

QString helpDir()
{
    return appDir() + QStringLiteral("/help");
}

QString sourceHelpDir()
{
    return qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/resources/help");
}

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The main window as the program wires it, its application folder the
// build's program folder (where the help pages are copied).
struct Fixture
{
    Fixture()
    {
        App::setPath(appDir());
        DesktopIntegration::Options options;
        options.makeTrayIcon = [] { return std::make_unique<FakeTrayIcon>(); };
        options.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        MainWindowHooks hooks;
        DesktopIntegration::fillHooks(hooks, options);
        hooks.endApplication = [this] { ++ended; };
        window = std::make_unique<frmcovercreator>(hooks);
        window->Form_Load();
        integration = &DesktopIntegration::of(*window, options);
    }
    ~Fixture() { App::setPath(QString()); }

    HelpWindow *helpWindow() const { return integration->help().windowFor(App::HelpFile()); }

    std::unique_ptr<frmcovercreator> window;
    DesktopIntegration *integration = nullptr;
    QList<QUrl> opened;
    int ended = 0;
};

// What the print job asks of the printer for one choice of covers: the
// paper and orientation at the first drawing, and each drawing's rectangle.
class LayoutPrinter : public Printer
{
public:
    struct Drawing { int paper; int orientation; QRectF rect; };

    bool setTrackDefault(bool) override { return true; }
    bool setPaperSize(int paper) override { m_paper = paper; return true; }
    bool setOrientation(int orientation) override { m_orientation = orientation; return true; }
    bool paintPicture(const Picture &, double x, double y, double w, double h) override
    {
        drawings.append({m_paper, m_orientation, QRectF(x, y, w, h)});
        return true;
    }
    bool newPage() override { return true; }
    bool endDoc() override { return true; }
    QString deviceName() const override { return QStringLiteral("Layout"); }

    QList<Drawing> drawings;

private:
    int m_paper = 0;
    int m_orientation = 0;
};

QList<LayoutPrinter::Drawing> printedFor(const QList<CoverKind> &ticked)
{
    RecordingMsgBox confirm; // OK to the printer check
    MainWindowHooks hooks;
    hooks.endApplication = [] {};
    frmcovercreator window(hooks);
    for (CoverKind kind : ticked)
        window.checkFor(kind)->setValue(1);
    LayoutPrinter printer;
    CoverPrintJob::cmdPrint_Click(window.coverSet(), &window, printer);
    return printer.drawings;
}

QUrl contentsUrl()
{
    return QUrl::fromLocalFile(QFileInfo(helpDir() + QStringLiteral("/index.html")).absoluteFilePath());
}

struct Link { QString page; QString target; };

QList<Link> linksOf(const QString &page)
{
    static const QRegularExpression attribute(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                              QRegularExpression::CaseInsensitiveOption);
    QList<Link> links;
    const QString html = readAll(page);
    for (auto it = attribute.globalMatch(html); it.hasNext();)
        links.append({page, it.next().captured(1)});
    return links;
}

QSet<QString> anchorsOf(const QString &page)
{
    static const QRegularExpression anchor(QStringLiteral("\\b(?:id|name)\\s*=\\s*\"([^\"]+)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QSet<QString> anchors;
    const QString html = readAll(page);
    for (auto it = anchor.globalMatch(html); it.hasNext();)
        anchors.insert(it.next().captured(1));
    return anchors;
}

QStringList helpPages(const QString &dir)
{
    QStringList pages;
    for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        pages.append(info.absoluteFilePath());
    return pages;
}

} // namespace

class HelpViewerTest : public QObject
{
    Q_OBJECT
private slots:
    void the_main_window_points_the_help_at_the_installed_contents_page()
    {
        Fixture f;
        QCOMPARE(App::HelpFile(), appDir() + QStringLiteral("/help/index.html"));
        QVERIFY(QFileInfo(App::HelpFile()).isFile());
    }

    void help_contents_opens_the_help_window_at_its_contents_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Help > Help Contents") << "menu";
        QTest::newRow("toolbar button 5") << "toolbar";
    }

    void help_contents_opens_the_help_window_at_its_contents()
    {
        QFETCH(QString, command);
        Fixture f;
        QVERIFY(!f.helpWindow());
        const auto open = [&] {
            if (command == QLatin1String("menu"))
                f.window->menuItem(QStringLiteral("contents"))->trigger();
            else
                f.window->Toolbar1_ButtonClick(5);
        };
        open();
        HelpWindow *help = f.helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->source(), contentsUrl());
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Contents")));
        QCOMPARE(help->windowTitle(), QStringLiteral("Help: Contents"));

        // Wherever the reader has gone, asking again brings the same window back at the contents.
        help->browser()->setSource(QUrl::fromLocalFile(helpDir() + QStringLiteral("/scanning.html")));
        QVERIFY(help->source() != contentsUrl());
        open();
        QCOMPARE(f.helpWindow(), help);
        QCOMPARE(help->source(), contentsUrl());
    }

    void unloading_the_main_window_closes_the_help_window()
    {
        Fixture f;
        f.window->contents_Click();
        QPointer<HelpWindow> help = f.helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        f.window->close();
        QCOMPARE(f.ended, 1);
        QVERIFY(!help);
        QVERIFY(!f.helpWindow());
    }

    void unloading_without_an_open_help_window_is_harmless()
    {
        Fixture f;
        f.window->close();
        QCOMPARE(f.ended, 1);
        QVERIFY(!f.helpWindow());
    }

    void a_help_window_closed_by_the_reader_opens_again()
    {
        Fixture f;
        f.window->contents_Click();
        QPointer<HelpWindow> help = f.helpWindow();
        help->close();
        QTRY_VERIFY(!help);
        f.window->contents_Click();
        QVERIFY(f.helpWindow());
        QVERIFY(f.helpWindow()->isVisible());
    }

    void a_missing_help_file_says_so_in_the_help_window()
    {
        QTemporaryDir dir;
        HelpViewer viewer({});
        const QString missing = dir.path() + QStringLiteral("/help/index.html");
        QVERIFY(viewer.WinHelp(nullptr, missing, HelpViewer::HELP_FINDER, 0));
        HelpWindow *help = viewer.windowFor(missing);
        QVERIFY(help);
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("could not be found")));
        QVERIFY(help->browser()->toPlainText().contains(missing));
        QVERIFY(viewer.WinHelp(nullptr, missing, HelpViewer::HELP_QUIT, 0));
        QVERIFY(!viewer.windowFor(missing));
        QVERIFY(!viewer.WinHelp(nullptr, missing, 12345, 0));
    }

    void links_on_help_pages_stay_in_the_help_or_go_to_the_browser()
    {
        Fixture f;
        f.window->contents_Click();
        HelpWindow *help = f.helpWindow();
        QTextBrowser *browser = help->browser();

        emit browser->anchorClicked(QUrl(QStringLiteral("covers.html#pixels")));
        QCOMPARE(help->source().fileName(), QStringLiteral("covers.html"));
        QCOMPARE(help->source().fragment(), QStringLiteral("pixels"));
        QVERIFY(f.opened.isEmpty());

        help->findChild<QToolButton *>(QStringLiteral("helpBack"))->click();
        QCOMPARE(help->source(), contentsUrl());

        emit browser->anchorClicked(QUrl(QStringLiteral("https://www.example.org/guide")));
        QCOMPARE(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/guide"))});
        QCOMPARE(help->source(), contentsUrl());

        // Nothing outside the help's own pages is opened, here or by the desktop.
        emit browser->anchorClicked(QUrl(QStringLiteral("../kovra2")));
        emit browser->anchorClicked(QUrl::fromLocalFile(QStringLiteral("/etc/hostname")));
        emit browser->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
        emit browser->anchorClicked(QUrl(QStringLiteral("file:///bin/sh")));
        QCOMPARE(help->source(), contentsUrl());
        QCOMPARE(f.opened.size(), 1);
    }

    void every_help_page_is_copied_beside_the_program()
    {
        const QStringList sources = helpPages(sourceHelpDir());
        QVERIFY(sources.size() >= 8);
        for (const QString &source : sources) {
            const QString copy = helpDir() + QLatin1Char('/') + QFileInfo(source).fileName();
            QVERIFY2(QFileInfo(copy).isFile(), qPrintable(copy));
            QVERIFY2(readAll(copy) == readAll(source), qPrintable(copy + QStringLiteral(" differs from its source")));
        }
    }

    // Where a page lists the pictures the program reads, it names each one.
    void pages_that_list_picture_formats_name_every_one_read_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("anchor"); // the part of the page; empty: all of it
        QTest::addColumn<QStringList>("words");
        const QStringList all{"BMP", "GIF", "JPEG", "PNG", "TIFF", "WebP"};
        QTest::newRow("printing from the command line") << "command-line.html" << "" << all;
        QTest::newRow("the file list") << "getting-started.html" << "" << all;
        QTest::newRow("printing a scan") << "scanning.html" << "print-scan"
                                         << QStringList{".jpg", ".png", ".gif", ".bmp", ".tif"};
    }

    void pages_that_list_picture_formats_name_every_one_read()
    {
        QFETCH(QString, page);
        QFETCH(QString, anchor);
        QFETCH(QStringList, words);
        QString text = readAll(sourceHelpDir() + QLatin1Char('/') + page);
        QVERIFY(!text.isEmpty());
        if (!anchor.isEmpty())
            text = text.mid(text.indexOf(QStringLiteral("id=\"%1\"").arg(anchor)));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).replace(QLatin1Char('\n'), QLatin1Char(' '));
        for (const QString &word : words)
            QVERIFY2(text.contains(word), qPrintable(page + QStringLiteral(" lacks ") + word));
        QVERIFY(!text.contains(QLatin1String("BMP, GIF or JPEG")));
    }

    void every_link_in_the_help_pages_resolves()
    {
        const QStringList pages = helpPages(helpDir());
        QVERIFY(!pages.isEmpty());
        int checked = 0;
        for (const QString &page : pages) {
            for (const Link &link : linksOf(page)) {
                const QString where = QFileInfo(page).fileName() + QStringLiteral(" -> ") + link.target;
                QVERIFY2(!link.target.isEmpty(), qPrintable(where));
                const QUrl url(link.target);
                if (!url.scheme().isEmpty()) {
                    // The only links that leave the help are web addresses.
                    QVERIFY2(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"),
                             qPrintable(where));
                    continue;
                }
                const QString path = url.path();
                const QString target = path.isEmpty() ? page : QFileInfo(page).absoluteDir().filePath(path);
                QVERIFY2(QFileInfo(target).isFile(), qPrintable(where));
                QVERIFY2(QFileInfo(target).canonicalFilePath().startsWith(QDir(helpDir()).canonicalPath()),
                         qPrintable(where));
                if (url.hasFragment())
                    QVERIFY2(anchorsOf(target).contains(url.fragment()), qPrintable(where));
                ++checked;
            }
        }
        QVERIFY(checked > 0);
    }

    void every_help_page_is_reachable_from_the_contents_and_has_a_title()
    {
        const QString contents = QFileInfo(helpDir() + QStringLiteral("/index.html")).canonicalFilePath();
        QSet<QString> reached{contents};
        QStringList queue{contents};
        while (!queue.isEmpty()) {
            const QString page = queue.takeFirst();
            for (const Link &link : linksOf(page)) {
                const QUrl url(link.target);
                if (!url.scheme().isEmpty() || url.path().isEmpty())
                    continue;
                const QString target = QFileInfo(QFileInfo(page).absoluteDir().filePath(url.path())).canonicalFilePath();
                if (!target.isEmpty() && !reached.contains(target)) {
                    reached.insert(target);
                    queue.append(target);
                }
            }
        }
        for (const QString &page : helpPages(helpDir())) {
            const QString canonical = QFileInfo(page).canonicalFilePath();
            QVERIFY2(reached.contains(canonical), qPrintable(page + QStringLiteral(" is not linked")));
            QTextBrowser browser;
            browser.setSource(QUrl::fromLocalFile(canonical));
            QVERIFY2(!browser.documentTitle().isEmpty(), qPrintable(page));
            QVERIFY2(browser.toPlainText().size() > 200, qPrintable(page));
        }
    }

    void the_cover_sizes_in_the_help_are_what_the_print_job_prints()
    {
        // A reader cuts and buys paper by this table; it must say what Print does.
        const QString html = readAll(helpDir() + QStringLiteral("/covers.html"));
        static const QRegularExpression row(QStringLiteral(
            "<tr><td>(\\w+)</td><td>[^<]*</td><td>[^<]*</td>\\s*<td>([0-9.]+) x ([0-9.]+)</td>"
            "<td>[0-9.]+ x [0-9.]+</td><td>(Letter|Legal)</td><td>(portrait|landscape)</td></tr>"));
        QSet<CoverKind> described;
        for (auto it = row.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const std::optional<CoverKind> kind = KindForTabCaption(m.captured(1));
            QVERIFY2(kind, qPrintable(m.captured(0)));
            described.insert(*kind);
            const QList<LayoutPrinter::Drawing> drawn = printedFor({*kind});
            QCOMPARE(drawn.size(), 1);
            const LayoutPrinter::Drawing &d = drawn.first();
            QVERIFY2(qAbs(m.captured(2).toDouble() * 1440 - d.rect.width()) < 0.5, qPrintable(m.captured(0)));
            QVERIFY2(qAbs(m.captured(3).toDouble() * 1440 - d.rect.height()) < 0.5, qPrintable(m.captured(0)));
            QCOMPARE(d.rect.topLeft(), QPointF(0, 0));
            QCOMPARE(d.paper, m.captured(4) == QLatin1String("Legal") ? int(Printer::Legal) : int(Printer::Letter));
            QCOMPARE(d.orientation,
                     m.captured(5) == QLatin1String("landscape") ? int(Printer::Landscape) : int(Printer::Portrait));
        }
        QCOMPARE(described.size(), 8);

        // The lower place of a shared CD page, as the help gives it.
        static const QRegularExpression second(QStringLiteral("second starts ([0-9.]+) inches"));
        const QRegularExpressionMatch m = second.match(html);
        QVERIFY(m.hasMatch());
        const QList<LayoutPrinter::Drawing> cd = printedFor({CoverKind::Front, CoverKind::Back});
        QCOMPARE(cd.size(), 2);
        QVERIFY(qAbs(m.captured(1).toDouble() * 1440 - cd.at(1).rect.y()) < 0.5);
    }

    void the_cover_sizes_in_millimetres_match_the_inches()
    {
        // Each row of the sizes table gives inches and millimetres; a typo in
        // either would send a reader to cut a cover to the wrong size.
        const QString html = readAll(helpDir() + QStringLiteral("/covers.html"));
        static const QRegularExpression row(
            QStringLiteral("<td>([0-9.]+) x ([0-9.]+)</td><td>([0-9.]+) x ([0-9.]+)</td><td>(Letter|Legal)</td>"));
        int rows = 0;
        for (auto it = row.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (int side = 0; side < 2; ++side) {
                const double inches = m.captured(1 + side).toDouble();
                const double mm = m.captured(3 + side).toDouble();
                QVERIFY2(qAbs(inches * 25.4 - mm) < 0.006, qPrintable(m.captured(0)));
            }
            ++rows;
        }
        QCOMPARE(rows, 8);
    }
};

QTEST_MAIN(HelpViewerTest)
#include "tst_helpviewer.moc"
