#include "App.h"
#include "CommonDialog.h"
#include "DirListBox.h"
#include "ImageControl.h"
#include "ImageProbe.h"
#include "ImagingHooks.h"
#include "MainWindowHooks.h"
#include "MsgBox.h"
#include "PictureBox.h"
#include "RecordingMsgBox.h"
#include "SSTab.h"
#include "ScanTab.h"
#include "Twain.h"
#include "Twips.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

// The test backend at the resolution acquisitions ask for (80 x 100 mm at 300 dpi).
const QSize ScanSize(944, 1181);

} // namespace

class ScanTabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controls_sit_at_their_places_data();
    void controls_sit_at_their_places();
    void a_scan_fills_image20_and_removes_the_temporary_file();
    void a_scan_matches_what_scanimage_gets_data();
    void a_scan_matches_what_scanimage_gets();
    void a_failed_scan_keeps_the_earlier_picture_data();
    void a_failed_scan_keeps_the_earlier_picture();
    void the_chosen_source_is_used_for_the_next_scans();
    void listing_scanners_blocks_the_main_window_and_can_be_cancelled_data();
    void listing_scanners_blocks_the_main_window_and_can_be_cancelled();
    void a_scanner_that_breaks_the_rules_fails_the_scan_data();
    void a_scanner_that_breaks_the_rules_fails_the_scan();
    void the_test_scanner_as_configured_gives_a_colour_picture();

    void save_writes_each_format_data();
    void save_writes_each_format();
    void upper_case_bmp_is_saved_without_the_exporter();
    void save_dialog_is_set_as_the_tab_asks();
    void saving_before_a_scan_is_not_saved_data();
    void saving_before_a_scan_is_not_saved();
    void a_failed_save_says_why_data();
    void a_failed_save_says_why();
    void a_cancelled_save_is_not_saved();
    void replacing_an_existing_file_asks_first_data();
    void replacing_an_existing_file_asks_first();
    void a_name_that_cannot_be_saved_is_not_asked_about_data();
    void a_name_that_cannot_be_saved_is_not_asked_about();

private:
    // SANE reads SANE_CONFIG_DIR once per process, but its files at every
    // session: each test rewrites the one private folder.
    void configureSane(const QStringList &arguments = {});
    ScanTab *scanTab() const { return m_window->SSTab1()->page(8)->findChild<ScanTab *>(); }
    void scan();
    void useFakeScanner();
    void clickAsTheUser(QWidget *widget);
    // Answers the save dialog with the given names in turn; nothing left is a cancel.
    void answerSaveDialog(const QStringList &names);

    QTemporaryDir m_dir;
    QString m_appDir;
    QString m_scanBase;
    int m_runs = 0;
    QString m_sane;
    MainWindowHooks m_hooks;
    std::unique_ptr<frmcovercreator> m_window;
    std::unique_ptr<RecordingMsgBox> m_boxes;
    QList<CommonDialog::Choice> m_dialogShown;
    int m_saveDialogs = 0;
};

void ScanTabTest::configureSane(const QStringList &arguments)
{
    const QString dir = m_sane;
    const QString script = qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/scripts/sane-test-config.sh");
    QProcess process;
    process.start(script, QStringList{dir} + arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("cannot make the SANE configuration: %s", process.readAllStandardError().constData());
}

void ScanTabTest::initTestCase()
{
    // As in the program: SANE makes a broken pipe harmless for its reader
    // threads (a scan cancelled or failed while the backend still writes) only
    // where nobody handles SIGPIPE, and QtTest's crash handler does, which
    // then hangs or aborts the test.
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY(m_dir.isValid());
    m_sane = m_dir.filePath(QStringLiteral("sane"));
    qputenv("SANE_CONFIG_DIR", m_sane.toLocal8Bit());
    // SANE looks for its drivers along LD_LIBRARY_PATH first: the faulty one lives here.
    QByteArray libraries = KOVRA_FAKE_SANE_DIR;
    if (!qgetenv("LD_LIBRARY_PATH").isEmpty())
        libraries += ':' + qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", libraries);
}

void ScanTabTest::init()
{
    // Each test and row its own program folder: a temp.bmp one leaves
    // behind must not make the next one pass or fail.
    m_appDir = m_dir.filePath(QStringLiteral("app-%1").arg(++m_runs));
    QVERIFY(QDir().mkpath(m_appDir));
    App::setPath(m_appDir);
    // The scan passes through a private folder made under the temporary
    // folder: a folder of its own per row shows whether the scan cleared it.
    m_scanBase = QDir(m_appDir).filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_scanBase));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_scanBase));
    configureSane();
    Twain::setCurrentSource(QString());
    m_boxes = std::make_unique<RecordingMsgBox>();
    m_hooks = MainWindowHooks();
    addImagingHooks(m_hooks);
    m_hooks.endApplication = [] {};
    m_window = std::make_unique<frmcovercreator>(m_hooks);
    m_window->Form_Load();
    m_window->SSTab1()->setTab(8);
    m_dialogShown.clear();
    m_saveDialogs = 0;
}

void ScanTabTest::cleanup()
{
    m_window->close();
    m_window.reset();
    m_boxes.reset();
}

// The process's peak memory since the last reset (Linux's VmHWM), so that
// one test's figure is not another's.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void ScanTabTest::clickAsTheUser(QWidget *widget)
{
    // Through the window, as a real click arrives, so that a modal dialog
    // holds it back; a click sent to the widget itself would get through.
    QWidget *top = widget->window();
    QVERIFY(top->windowHandle());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, widget->rect().center()));
}

void ScanTabTest::useFakeScanner()
{
    QFile dll(QDir(m_sane).filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dll.write("kovrafake\n");
}

void ScanTabTest::scan()
{
    scanTab()->cmdAquire()->click();
}

void ScanTabTest::answerSaveDialog(const QStringList &names)
{
    scanTab()->cdl()->setPresenter([this, names](QWidget *, const CommonDialog &cdl) -> std::optional<CommonDialog::Choice> {
        m_dialogShown.append({cdl.FileName, cdl.FilterIndex});
        const int shown = m_saveDialogs++;
        if (shown >= names.size())
            return std::nullopt;
        return CommonDialog::Choice{names.at(shown), 1};
    });
}

void ScanTabTest::controls_sit_at_their_places_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QRect>("place");
    QTest::newRow("cmdSource") << "cmdSource" << "Source" << "Select Scanner Source" << Twips::rect(840, 4260, 1215, 495);
    QTest::newRow("cmdAquire") << "cmdAquire" << "Aquire" << "Aquire Image" << Twips::rect(2280, 4260, 1215, 495);
    QTest::newRow("cmdSave") << "cmdSave" << "Save" << "Save Image" << Twips::rect(3720, 4260, 1215, 495);
    QTest::newRow("Picture3") << "Picture3" << "" << "" << Twips::rect(5160, 4260, 375, 495);
    QTest::newRow("Image20") << "Image20" << "" << "Scanned Picture" << Twips::rect(120, 480, 5535, 3615);
}

void ScanTabTest::controls_sit_at_their_places()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, tip);
    QFETCH(QRect, place);
    QWidget *page = m_window->SSTab1()->page(8);
    auto *control = page->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->toolTip(), tip);
    if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
    QVERIFY(control->isVisible());
    QVERIFY(!control->accessibleName().isEmpty() || qobject_cast<QPushButton *>(control));
}

void ScanTabTest::a_scan_fills_image20_and_removes_the_temporary_file()
{
    configureSane({QStringLiteral("test-picture \"Color pattern\"")});
    scan();
    QVERIFY2(m_boxes->shown.isEmpty(), m_boxes->shown.isEmpty() ? "" : qPrintable(m_boxes->shown.first().text));
    const Picture picture = m_window->Image20()->picture();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), ScanSize);
    // Scanned in colour: the backend's colour pattern keeps its colours.
    QVERIFY(!picture.fullImage().isGrayscale());
    QVERIFY(!QFileInfo::exists(QDir(m_appDir).filePath(QStringLiteral("temp.bmp"))));
    QCOMPARE(QDir(m_scanBase).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void ScanTabTest::a_scan_matches_what_scanimage_gets_data()
{
    QTest::addColumn<QStringList>("sane");
    const QString colour = QStringLiteral("test-picture \"Color pattern\"");
    QTest::newRow("one pass, 8 bits") << QStringList{colour};
    QTest::newRow("three passes") << QStringList{colour, QStringLiteral("three-pass true")};
    QTest::newRow("16 bits") << QStringList{colour, QStringLiteral("depth 16")};
    QTest::newRow("grid, lines unknown ahead")
        << QStringList{QStringLiteral("test-picture \"Grid\""), QStringLiteral("hand-scanner true")};
}

// The same device and settings through SANE's own command-line frontend
// must give the same picture, whatever frames and depth the device sends.
void ScanTabTest::a_scan_matches_what_scanimage_gets()
{
    QFETCH(QStringList, sane);
    configureSane(sane);
    scan();
    QVERIFY(m_boxes->shown.isEmpty());
    const QImage ours = m_window->Image20()->picture().fullImage().convertToFormat(QImage::Format_RGB32);

    // Through a file: a frontend that must hold a scan of unknown length
    // before it can write the header is not to be fed through a pipe.
    const QString theirFile = m_dir.filePath(QStringLiteral("scanimage.pnm"));
    // A few seconds alone, far longer under a loaded build machine: wait for
    // it to finish, with a bound only against a hang. The reference frontend
    // itself has been seen to hang once in many runs under a full load; it
    // is started afresh then (our own scan above is never retried).
    QProcess scanimage;
    bool finished = false;
    QByteArray diagnostics;
    for (int attempt = 0; attempt < 3 && !finished; ++attempt) {
        scanimage.setStandardOutputFile(QProcess::nullDevice());
        scanimage.start(QStringLiteral("scanimage"),
                        {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--mode"), QStringLiteral("Color"),
                         QStringLiteral("--resolution"), QStringLiteral("300"), QStringLiteral("--format=pnm"),
                         QStringLiteral("--output-file"), theirFile});
        finished = scanimage.waitForFinished(120000);
        if (!finished) {
            scanimage.kill();
            scanimage.waitForFinished(10000);
            diagnostics += scanimage.readAllStandardError();
        }
    }
    QVERIFY2(finished, diagnostics.constData());
    QCOMPARE(scanimage.exitCode(), 0);
    const QImage theirs = QImage(theirFile, "PPM").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!theirs.isNull());
    QCOMPARE(ours.size(), theirs.size());
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst))); // 16-bit samples may round either way
}

void ScanTabTest::a_failed_scan_keeps_the_earlier_picture_data()
{
    QTest::addColumn<QStringList>("sane");
    QTest::addColumn<QString>("cancel"); // how the user stops the scan, if at all
    QTest::addColumn<bool>("unwritableFolder");
    QTest::addColumn<QString>("device"); // empty: the test backend
    QTest::newRow("no scanner") << QStringList{QStringLiteral("--no-devices")} << QString() << false << QString();
    // No row for a device error: the test backend reports one at the first
    // read, while its reader thread is just starting, and then stops that
    // thread from outside; a thread stopped inside the allocator hangs the
    // whole process (seen in 5 to 12 % of runs). A cancel comes while the
    // reader sleeps between buffers, which is safe.
    // The backend waits 1 s after each 64 KiB: a 200 x 200 mm page of 16-bit
    // colour takes over eight minutes, longer than the test program may run,
    // so a scan that returns at all has stopped at the cancel.
    const QStringList slow{QStringLiteral("depth 16"), QStringLiteral("br_x 200"), QStringLiteral("br_y 200"),
                           QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 4096"),
                           QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 1000000")};
    QTest::newRow("cancelled with the button") << slow << QStringLiteral("button") << false << QString();
    QTest::newRow("cancelled with Escape") << slow << QStringLiteral("escape") << false << QString();
    QTest::newRow("cancelled by closing the dialog") << slow << QStringLiteral("close") << false << QString();
    QTest::newRow("no private folder for the scan") << QStringList() << QString() << true << QString();
    // The scanner reports success and writes the bitmap, but it is too large
    // to load (a 1000 dpi Letter page is about this size).
    QTest::newRow("written but cannot be read") << QStringList() << QString() << false << QStringLiteral("kovrafake:poster");
}

void ScanTabTest::a_failed_scan_keeps_the_earlier_picture()
{
    QFETCH(QStringList, sane);
    QFETCH(QString, cancel);
    QFETCH(bool, unwritableFolder);
    QFETCH(QString, device);
    QImage earlier(40, 30, QImage::Format_RGB32);
    earlier.fill(Qt::red);
    m_window->Image20()->setPicture(Picture::fromImage(earlier));

    configureSane(sane);
    if (!device.isEmpty()) {
        useFakeScanner();
        Twain::setCurrentSource(device);
    }
    // The scan goes through a private folder under the runtime or the
    // temporary folder; with neither usable it cannot be written.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const auto restoreFolders = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        qputenv("TMPDIR", tmpBefore);
    });
    if (unwritableFolder) {
        const QString notAFolder = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
    }
    bool sawProgress = false;
    QTimer canceller;
    if (!cancel.isEmpty()) {
        connect(&canceller, &QTimer::timeout, this, [this, &sawProgress, cancel] {
            auto *progress = m_window->findChild<QProgressDialog *>(QStringLiteral("scanProgress"));
            if (!progress || !progress->isVisible() || sawProgress)
                return;
            sawProgress = true;
            // As the user does it: the dialog's own Cancel button, its Escape key or its close box.
            if (cancel == QLatin1String("escape")) {
                QTest::keyClick(progress, Qt::Key_Escape);
            } else if (cancel == QLatin1String("close")) {
                progress->close();
            } else {
                for (auto *button : progress->findChildren<QPushButton *>())
                    if (button->text() == QLatin1String("Cancel"))
                        button->click();
            }
        });
        canceller.start(50);
    }
    scan();
    canceller.stop();
    QCOMPARE(sawProgress, !cancel.isEmpty());

    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("Unable to aquire image!"));
    QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Unable to aquire image!"));
    QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::OKOnly | MsgBox::Critical));
    QCOMPARE(m_window->Image20()->picture().size(), earlier.size());
    QCOMPARE(m_window->Image20()->picture().fullImage().pixel(5, 5), earlier.pixel(5, 5));
    QVERIFY(!QFileInfo::exists(QDir(App::Path()).filePath(QStringLiteral("temp.bmp"))));
    QCOMPARE(QDir(m_scanBase).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void ScanTabTest::the_chosen_source_is_used_for_the_next_scans()
{
    QStringList listed;
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("selectSource"))
            return;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("sources"));
        for (int i = 0; i < list->count(); ++i) {
            listed.append(list->item(i)->data(Qt::UserRole).toString());
            if (listed.last() == QLatin1String("test:1"))
                list->setCurrentRow(i);
        }
        dialog->accept();
    });
    chooser.start(20);
    scanTab()->cmdSource()->click();
    chooser.stop();
    QCOMPARE(listed, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
    QCOMPARE(Twain::currentSource(), QStringLiteral("test:1"));

    scan();
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(m_window->Image20()->picture().size(), ScanSize);

    // With only test:0 left, the chosen test:1 is gone: the scan fails rather
    // than quietly taking another scanner.
    configureSane({QStringLiteral("number_of_devices 1")});
    scan();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("Unable to aquire image!"));
}

void ScanTabTest::listing_scanners_blocks_the_main_window_and_can_be_cancelled_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("waited for") << false;
    QTest::newRow("cancelled") << true;
}

// A slow listing (a network backend) shows a modal progress dialog: the main
// window's buttons do nothing meanwhile, and Cancel ends the wait without a
// chooser and without changing the source.
void ScanTabTest::listing_scanners_blocks_the_main_window_and_can_be_cancelled()
{
    QFETCH(bool, cancel);
    useFakeScanner();
    Twain::setCurrentSource(QStringLiteral("kovrafake:good"));
    qputenv("KOVRAFAKE_LIST_DELAY_MS", cancel ? "4000" : "800");
    bool sawProgress = false;
    bool sawChooser = false;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QLatin1String("selectSource")) {
            sawChooser = true;
            qobject_cast<QDialog *>(modal)->reject();
            return;
        }
        auto *progress = qobject_cast<QProgressDialog *>(modal);
        if (!progress || progress->objectName() != QLatin1String("sourceProgress") || sawProgress)
            return;
        sawProgress = true;
        // The user clicks Aquire in the main window while the list is made.
        clickAsTheUser(scanTab()->cmdAquire());
        if (cancel)
            for (auto *button : progress->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Cancel"))
                    button->click();
    });
    user.start(20);
    scanTab()->cmdSource()->click();
    user.stop();
    qunsetenv("KOVRAFAKE_LIST_DELAY_MS");

    QVERIFY(sawProgress);
    QCOMPARE(sawChooser, !cancel);
    QVERIFY2(m_window->Image20()->picture().isNull(), "a scan ran inside the listing");
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(Twain::currentSource(), QStringLiteral("kovrafake:good"));
    // The same click once the listing is over does scan: it was the dialog
    // that held it back.
    clickAsTheUser(scanTab()->cmdAquire());
    QCOMPARE(m_window->Image20()->picture().size(), QSize(16, 8));
}

void ScanTabTest::a_scanner_that_breaks_the_rules_fails_the_scan_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("scanned");
    QTest::newRow("by the rules") << "kovrafake:good" << true;
    QTest::newRow("resolution range upside down") << "kovrafake:inverted" << false;
    QTest::newRow("read longer than its buffer") << "kovrafake:overlong" << false;
    QTest::newRow("read of negative length") << "kovrafake:negative" << false;
    QTest::newRow("line length near INT_MAX") << "kovrafake:hugeline" << false;
    QTest::newRow("data without end") << "kovrafake:endless" << false;
}

// A driver's figures are outside input: wrong ones end in the scan's own
// message, not in undefined arithmetic, a read past a buffer or gigabytes
// allocated.
void ScanTabTest::a_scanner_that_breaks_the_rules_fails_the_scan()
{
    QFETCH(QString, device);
    QFETCH(bool, scanned);
    resetPeakResident();
    useFakeScanner();
    QImage earlier(40, 30, QImage::Format_RGB32);
    earlier.fill(Qt::red);
    m_window->Image20()->setPicture(Picture::fromImage(earlier));
    Twain::setCurrentSource(device);
    scan();
    if (scanned) {
        QVERIFY(m_boxes->shown.isEmpty());
        const QImage picture = m_window->Image20()->picture().fullImage();
        QCOMPARE(picture.size(), QSize(16, 8));
        QCOMPARE(qGray(picture.pixel(15, 7)), 240); // the driver's grey ramp, end to end
        return;
    }
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("Unable to aquire image!"));
    QCOMPARE(m_window->Image20()->picture().size(), earlier.size());
    // Refused before the memory is taken, not after: the process never held
    // the gigabytes the driver's figures ask for (a few hundred MB at most).
    const qint64 peak = peakResidentKiB();
    QVERIFY2(peak >= 0, "no peak memory figure in /proc/self/status");
    QVERIFY2(peak < 1024 * 1024, qPrintable(QStringLiteral("peak %1 KiB").arg(peak)));
}

// The configuration the README offers for trying the Scan tab without a
// scanner: the first scan must show a picture, not a black rectangle.
void ScanTabTest::the_test_scanner_as_configured_gives_a_colour_picture()
{
    scan();
    QVERIFY(m_boxes->shown.isEmpty());
    const QImage picture = m_window->Image20()->picture().fullImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!picture.isNull());
    QVERIFY(!picture.isGrayscale());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    QVERIFY2(colours.size() >= 8, qPrintable(QString::number(colours.size())));
}

void ScanTabTest::save_writes_each_format_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("saved"); // the file written; the dialog's first filter is BMP
    QTest::newRow(".BMP") << "scan.BMP" << "BMP" << "scan.BMP";
    QTest::newRow(".bmp") << "scan.bmp" << "BMP" << "scan.bmp";
    QTest::newRow(".jpg") << "scan.jpg" << "JPEG" << "scan.jpg";
    QTest::newRow(".png") << "scan.png" << "PNG" << "scan.png";
    QTest::newRow(".gif") << "scan.gif" << "GIF" << "scan.gif";
    QTest::newRow(".tif") << "scan.tif" << "TIFF" << "scan.tif";
    QTest::newRow("no extension takes the chosen filter's") << "scan" << "BMP" << "scan.BMP";
    QTest::newRow("a trailing dot takes the chosen filter's") << "scan." << "BMP" << "scan.BMP";
    QTest::newRow("a dotted folder, no extension") << "v1.2/scan" << "BMP" << "v1.2/scan.BMP";
    QTest::newRow("an extension no format has") << "scan.xyz" << "" << "scan.xyz";
}

void ScanTabTest::save_writes_each_format()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, saved);
    scan();
    QVERIFY(!m_window->Image20()->picture().isNull());
    const QString file = m_dir.filePath(QStringLiteral("saved/") + name);
    const QString written = m_dir.filePath(QStringLiteral("saved/") + saved);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile::remove(written);
    answerSaveDialog({file});
    scanTab()->cmdSave()->click();

    QCOMPARE(m_boxes->shown.size(), 1);
    if (format.isEmpty()) {
        QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Not Saved\n\nA picture cannot be saved as a .xyz file; "
                                                             "choose BMP, GIF, JPG, PNG or TIF."));
        QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Unable to save file."));
        QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::OKOnly | MsgBox::Critical));
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Saved"));
    QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Sucessfully saved file."));
    QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::OKOnly | MsgBox::Information));
    const ImageProbe probe = ImageProbe::of(written);
    QCOMPARE(probe.format, format);
    QCOMPARE(probe.size, ScanSize);
    if (format == QLatin1String("JPEG"))
        QCOMPARE(probe.quality, 85);
    QCOMPARE(scanTab()->Picture3()->picture().size(), ScanSize);
}

void ScanTabTest::upper_case_bmp_is_saved_without_the_exporter()
{
    scan();
    m_hooks.releaseExporter(*m_window);
    const QString upper = m_dir.filePath(QStringLiteral("direct.BMP"));
    const QString lower = m_dir.filePath(QStringLiteral("direct.bmp"));
    answerSaveDialog({upper, lower});
    scanTab()->cmdSave()->click();
    scanTab()->cmdSave()->click();
    QCOMPARE(m_boxes->shown.size(), 2);
    QCOMPARE(m_boxes->shown.at(0).text, QStringLiteral("File Saved"));
    QCOMPARE(ImageProbe::of(upper).format, QStringLiteral("BMP"));
    QCOMPARE(m_boxes->shown.at(1).text, QStringLiteral("File Not Saved\n\nThe image exporter is not running; "
                                                       "only .BMP files can be saved now."));
    QVERIFY(!QFileInfo::exists(lower));
}

void ScanTabTest::save_dialog_is_set_as_the_tab_asks()
{
    scan();
    CommonDialog *cdl = scanTab()->cdl();
    cdl->FileName = QStringLiteral("left over");
    cdl->FilterIndex = 3;
    QString filter;
    bool cancelError = false;
    const QString browsed = m_dir.filePath(QStringLiteral("browsed"));
    QVERIFY(QDir().mkpath(browsed));
    QVERIFY(m_window->dirSelect()->setPath(browsed));
    QString initDir;
    cdl->setPresenter([&](QWidget *, const CommonDialog &shown) -> std::optional<CommonDialog::Choice> {
        initDir = shown.InitDir;
        filter = shown.Filter;
        cancelError = shown.CancelError;
        m_dialogShown.append({shown.FileName, shown.FilterIndex});
        return std::nullopt;
    });
    scanTab()->cmdSave()->click();
    QCOMPARE(filter, QStringLiteral("BMP|*.BMP|GIF|*.GIF|JPG|*.JPG|PNG|*.PNG|TIF|*.TIF"));
    QVERIFY(cancelError);
    QCOMPARE(initDir, browsed); // where the user was browsing, not the working folder
    QCOMPARE(m_dialogShown.size(), 1);
    QCOMPARE(m_dialogShown.first().fileName, QString());
    QCOMPARE(m_dialogShown.first().filterIndex, 1);
    QCOMPARE(CommonDialog::nameFilters(filter),
             (QStringList{"BMP (*.BMP)", "GIF (*.GIF)", "JPG (*.JPG)", "PNG (*.PNG)", "TIF (*.TIF)"}));
}

void ScanTabTest::saving_before_a_scan_is_not_saved_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".png through the exporter") << "empty.png";
    QTest::newRow(".BMP as a bitmap") << "empty.BMP";
}

void ScanTabTest::saving_before_a_scan_is_not_saved()
{
    QFETCH(QString, name);
    const QString file = m_dir.filePath(name);
    answerSaveDialog({file});
    scanTab()->cmdSave()->click();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Not Saved\n\nThere is no scanned picture to save yet."));
    QVERIFY(!QFileInfo::exists(file));
}

// A save that fails names its cause beneath the message.
void ScanTabTest::a_failed_save_says_why_data()
{
    QTest::addColumn<QString>("name"); // under the test's folder
    QTest::addColumn<QString>("why");
    QTest::newRow("folder gone") << "gone/scan.png" << "The folder @DIR@/gone does not exist.";
    QTest::newRow("folder that is a file") << "plain.txt/scan.png" << "The folder @DIR@/plain.txt does not exist.";
    QTest::newRow("name of a folder") << "afolder.png" << "afolder.png is a folder, not a file.";
}

void ScanTabTest::a_failed_save_says_why()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    scan();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("afolder.png")));
    m_boxes->answers = {MsgBox::Yes}; // replace what is there
    answerSaveDialog({dir.filePath(name)});
    scanTab()->cmdSave()->click();
    QCOMPARE(m_boxes->shown.last().text, QStringLiteral("File Not Saved\n\n") + why.replace(QStringLiteral("@DIR@"), dir.path()));
    QCOMPARE(m_boxes->shown.last().title, QStringLiteral("Unable to save file."));
}

void ScanTabTest::a_cancelled_save_is_not_saved()
{
    scan();
    answerSaveDialog({});
    scanTab()->cmdSave()->click();
    QCOMPARE(m_saveDialogs, 1);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Not Saved"));
    QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Unable to save file."));
}

void ScanTabTest::replacing_an_existing_file_asks_first_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes replaces") << int(MsgBox::Yes) << true;
    QTest::newRow("no goes back to the dialog") << int(MsgBox::No) << false;
}

void ScanTabTest::replacing_an_existing_file_asks_first()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    scan();
    const QString file = m_dir.filePath(QStringLiteral("keep.png"));
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the user's own file");
    }
    m_boxes->answers = {answer};
    answerSaveDialog({file}); // the second showing, after No, is cancelled
    scanTab()->cmdSave()->click();

    QVERIFY(m_boxes->shown.size() >= 2);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("keep.png already exists.\nDo you want to replace it?"));
    QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::YesNo | MsgBox::Exclamation));
    if (replaced) {
        QCOMPARE(m_saveDialogs, 1);
        QCOMPARE(m_boxes->shown.last().text, QStringLiteral("File Saved"));
        QCOMPARE(ImageProbe::of(file).format, QStringLiteral("PNG"));
    } else {
        QCOMPARE(m_saveDialogs, 2);
        QCOMPARE(m_dialogShown.last().fileName, file); // the dialog comes back with the name
        QCOMPARE(m_boxes->shown.last().text, QStringLiteral("File Not Saved"));
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the user's own file"));
    }
}

void ScanTabTest::a_name_that_cannot_be_saved_is_not_asked_about_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("scanFirst");
    QTest::newRow("no encoder for the extension") << "x.xyz" << true;
    QTest::newRow("no encoder, upper case") << "x.XYZ" << true;
    QTest::newRow("nothing scanned yet, .png") << "keep.png" << false;
    QTest::newRow("nothing scanned yet, .BMP") << "keep.BMP" << false;
}

// Asking "replace it?" and then refusing anyway would have the user agree
// to lose a file for nothing: the question comes only when the save can happen.
void ScanTabTest::a_name_that_cannot_be_saved_is_not_asked_about()
{
    QFETCH(QString, name);
    QFETCH(bool, scanFirst);
    if (scanFirst)
        scan();
    const QString file = m_dir.filePath(name);
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the user's own file");
    }
    m_boxes->answers = {int(MsgBox::Yes)};
    answerSaveDialog({file});
    scanTab()->cmdSave()->click();

    QCOMPARE(m_saveDialogs, 1);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("File Not Saved"));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the user's own file"));
}

QTEST_MAIN(ScanTabTest)
#include "tst_scantab.moc"
