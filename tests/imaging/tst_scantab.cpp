#include "App.h"
#include "CommonDialog.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QPushButton>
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

    void save_writes_each_format_data();
    void save_writes_each_format();
    void upper_case_bmp_is_saved_without_the_exporter();
    void save_dialog_is_set_as_the_tab_asks();
    void saving_before_a_scan_is_not_saved_data();
    void saving_before_a_scan_is_not_saved();
    void a_cancelled_save_is_not_saved();
    void replacing_an_existing_file_asks_first_data();
    void replacing_an_existing_file_asks_first();

private:
    // SANE reads SANE_CONFIG_DIR once per process, but its files at every
    // session: each test rewrites the one private folder.
    void configureSane(const QStringList &arguments = {});
    ScanTab *scanTab() const { return m_window->SSTab1()->page(8)->findChild<ScanTab *>(); }
    void scan();
    // Answers the save dialog with the given names in turn; nothing left is a cancel.
    void answerSaveDialog(const QStringList &names);

    QTemporaryDir m_dir;
    QString m_appDir;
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
    m_appDir = m_dir.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_appDir));
}

void ScanTabTest::init()
{
    App::setPath(m_appDir);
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
    QProcess scanimage;
    scanimage.setStandardOutputFile(QProcess::nullDevice());
    scanimage.start(QStringLiteral("scanimage"), {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--mode"),
                                                  QStringLiteral("Color"), QStringLiteral("--resolution"), QStringLiteral("300"),
                                                  QStringLiteral("--format=pnm"), QStringLiteral("--output-file"), theirFile});
    QVERIFY(scanimage.waitForFinished(60000));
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
    QTest::newRow("no scanner") << QStringList{QStringLiteral("--no-devices")} << QString() << false;
    // No row for a device error: the test backend reports one at the first
    // read, while its reader thread is just starting, and then stops that
    // thread from outside; a thread stopped inside the allocator hangs the
    // whole process (seen in 5 to 12 % of runs). A cancel comes while the
    // reader sleeps between buffers, which is safe.
    // The backend waits 0.2 s after each 64 KiB: a 200 x 200 mm page of
    // 16-bit colour takes over a minute and a half unless the cancel stops it.
    const QStringList slow{QStringLiteral("depth 16"), QStringLiteral("br_x 200"), QStringLiteral("br_y 200"),
                           QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 4096"),
                           QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 200000")};
    QTest::newRow("cancelled with the button") << slow << QStringLiteral("button") << false;
    QTest::newRow("cancelled with Escape") << slow << QStringLiteral("escape") << false;
    QTest::newRow("cancelled by closing the dialog") << slow << QStringLiteral("close") << false;
    QTest::newRow("no private folder for the scan") << QStringList() << QString() << true;
}

void ScanTabTest::a_failed_scan_keeps_the_earlier_picture()
{
    QFETCH(QStringList, sane);
    QFETCH(QString, cancel);
    QFETCH(bool, unwritableFolder);
    QImage earlier(40, 30, QImage::Format_RGB32);
    earlier.fill(Qt::red);
    m_window->Image20()->setPicture(Picture::fromImage(earlier));

    configureSane(sane);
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
    QElapsedTimer took;
    took.start();
    scan();
    canceller.stop();
    QCOMPARE(sawProgress, !cancel.isEmpty());
    // The scan stops at the cancel, not when the page is done.
    if (!cancel.isEmpty())
        QVERIFY2(took.elapsed() < 45000, qPrintable(QString::number(took.elapsed())));

    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("Unable to aquire image!"));
    QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Unable to aquire image!"));
    QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::OKOnly | MsgBox::Critical));
    QCOMPARE(m_window->Image20()->picture().size(), earlier.size());
    QCOMPARE(m_window->Image20()->picture().fullImage().pixel(5, 5), earlier.pixel(5, 5));
    QVERIFY(!QFileInfo::exists(QDir(App::Path()).filePath(QStringLiteral("temp.bmp"))));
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

void ScanTabTest::save_writes_each_format_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::newRow(".BMP") << "scan.BMP" << "BMP";
    QTest::newRow(".bmp") << "scan.bmp" << "BMP";
    QTest::newRow(".jpg") << "scan.jpg" << "JPEG";
    QTest::newRow(".png") << "scan.png" << "PNG";
    QTest::newRow(".gif") << "scan.gif" << "GIF";
    QTest::newRow(".tif") << "scan.tif" << "TIFF";
    QTest::newRow("no extension") << "scan" << "";
}

void ScanTabTest::save_writes_each_format()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    scan();
    QVERIFY(!m_window->Image20()->picture().isNull());
    const QString file = m_dir.filePath(QStringLiteral("saved/") + name);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile::remove(file);
    answerSaveDialog({file});
    scanTab()->cmdSave()->click();

    QCOMPARE(m_boxes->shown.size(), 1);
    if (format.isEmpty()) {
        QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Not Saved"));
        QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Unable to save file."));
        QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::OKOnly | MsgBox::Critical));
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Saved"));
    QCOMPARE(m_boxes->shown.first().title, QStringLiteral("Sucessfully saved file."));
    QCOMPARE(m_boxes->shown.first().flags, int(MsgBox::OKOnly | MsgBox::Information));
    const ImageProbe probe = ImageProbe::of(file);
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
    QCOMPARE(m_boxes->shown.at(1).text, QStringLiteral("File Not Saved"));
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
    cdl->setPresenter([&](QWidget *, const CommonDialog &shown) -> std::optional<CommonDialog::Choice> {
        filter = shown.Filter;
        cancelError = shown.CancelError;
        m_dialogShown.append({shown.FileName, shown.FilterIndex});
        return std::nullopt;
    });
    scanTab()->cmdSave()->click();
    QCOMPARE(filter, QStringLiteral("BMP|*.BMP|GIF|*.GIF|JPG|*.JPG|PNG|*.PNG|TIF|*.TIF"));
    QVERIFY(cancelError);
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
    QCOMPARE(m_boxes->shown.first().text, QStringLiteral("File Not Saved"));
    QVERIFY(!QFileInfo::exists(file));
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

QTEST_MAIN(ScanTabTest)
#include "tst_scantab.moc"
