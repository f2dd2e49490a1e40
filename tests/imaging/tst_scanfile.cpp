#include "App.h"
#include "ImageControl.h"
#include "ImagingHooks.h"
#include "MainWindowHooks.h"
#include "RecordingMsgBox.h"
#include "SSTab.h"
#include "ScanFile.h"
#include "ScanTab.h"
#include "Twain.h"
#include "frmcovercreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray readBytes(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QStringList scanFolders(const QString &base)
{
    return QDir(base).entryList({QStringLiteral("kovra2-scan-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

// Where the scan's temporary bitmap is written: a fresh private folder per
// scan, a file made new and never opened through a link, whatever the
// program folder or the temporary folder hold.
class ScanFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void base_folder_data();
    void base_folder();
    void a_private_folder_is_the_users_alone_and_goes_with_its_files();
    void writing_never_goes_through_what_is_already_there_data();
    void writing_never_goes_through_what_is_already_there();
    void a_scan_leaves_a_planted_temp_bmp_alone_data();
    void a_scan_leaves_a_planted_temp_bmp_alone();

private:
    QTemporaryDir m_dir;
    QString m_appDir;
    QString m_runtime;
    QByteArray m_runtimeBefore;
    QByteArray m_tmpBefore;
};

void ScanFileTest::initTestCase()
{
    // SANE's reader threads rely on SIGPIPE being ignored, as in the program.
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY(m_dir.isValid());
    const QString sane = m_dir.filePath(QStringLiteral("sane"));
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane));
    QProcess config;
    config.start(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/scripts/sane-test-config.sh"),
                 {sane, QStringLiteral("test-picture \"Color pattern\"")});
    QVERIFY(config.waitForFinished(30000) && config.exitCode() == 0);
    m_appDir = m_dir.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_appDir));
    m_runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    m_tmpBefore = qgetenv("TMPDIR");
}

void ScanFileTest::init()
{
    m_runtime = m_dir.filePath(QStringLiteral("run-%1").arg(QTest::currentTestFunction()));
    QDir(m_runtime).removeRecursively();
    QVERIFY(QDir().mkpath(m_runtime));
    QVERIFY(QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
}

void ScanFileTest::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_runtimeBefore);
    qputenv("TMPDIR", m_tmpBefore);
}

void ScanFileTest::base_folder_data()
{
    QTest::addColumn<QString>("runtime"); // "private", "shared", "link", "relative", "unset", "missing"
    QTest::addColumn<bool>("usesRuntime");
    QTest::newRow("private runtime folder") << "private" << true;
    QTest::newRow("runtime folder others may enter") << "shared" << false;
    QTest::newRow("runtime folder is a link") << "link" << false;
    QTest::newRow("runtime folder of another user") << "other user's" << false;
    QTest::newRow("relative path") << "relative" << false;
    QTest::newRow("unset") << "unset" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("missing, and TMPDIR missing too") << "missing-tmp" << false;
}

void ScanFileTest::base_folder()
{
    QFETCH(QString, runtime);
    QFETCH(bool, usesRuntime);
    const QString tmp = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    if (runtime == QLatin1String("shared")) {
        QVERIFY(QFile::setPermissions(m_runtime, QFile::permissions(m_runtime) | QFileDevice::ReadOther | QFileDevice::ExeOther));
    } else if (runtime == QLatin1String("link")) {
        const QString link = m_dir.filePath(QStringLiteral("runtime-link"));
        QFile::remove(link);
        QVERIFY(QFile::link(m_runtime, link));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
    } else if (runtime == QLatin1String("other user's")) {
        // 0700 and a folder, but not ours: whoever owns it may read the scan.
        const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid() + 1;
        if (::chown(QFile::encodeName(m_runtime).constData(), other, gid_t(-1)) != 0)
            QSKIP("only root may give a folder to another user");
    } else if (runtime == QLatin1String("relative")) {
        qputenv("XDG_RUNTIME_DIR", "run/user");
    } else if (runtime == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (runtime.startsWith(QLatin1String("missing"))) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("no-such-folder"))));
    }
    QString expected = usesRuntime ? m_runtime : tmp;
    if (runtime == QLatin1String("missing-tmp")) {
        // Never the root folder: the system's temporary folder instead.
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("no-such-tmp"))));
        expected = QStringLiteral("/tmp");
    }
    QCOMPARE(QDir::cleanPath(ScanFile::baseFolder()), QDir::cleanPath(expected));
    const ScanFile::PrivateFolder folder;
    QVERIFY(folder.isValid());
    QCOMPARE(QFileInfo(folder.path()).absolutePath(), QDir::cleanPath(expected));
}

void ScanFileTest::a_private_folder_is_the_users_alone_and_goes_with_its_files()
{
    QString path;
    {
        const ScanFile::PrivateFolder first;
        const ScanFile::PrivateFolder second;
        QVERIFY(first.isValid() && second.isValid());
        QVERIFY(first.path() != second.path()); // fresh each time
        path = first.path();
        QCOMPARE(modeOf(path), 0700);
        QCOMPARE(ScanFile::writeNew(first.filePath(QStringLiteral("temp.bmp")), "BM"), ScanFile::Result::Written);
        QCOMPARE(modeOf(first.filePath(QStringLiteral("temp.bmp"))), 0600);
        QCOMPARE(scanFolders(m_runtime).size(), 2);
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(scanFolders(m_runtime).isEmpty());
}

void ScanFileTest::writing_never_goes_through_what_is_already_there_data()
{
    QTest::addColumn<QString>("planted"); // what sits at the name before the write
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing") << "" << int(ScanFile::Result::Written);
    QTest::newRow("a file") << "file" << int(ScanFile::Result::Exists);
    QTest::newRow("a link to another file") << "link" << int(ScanFile::Result::Exists);
    QTest::newRow("a link to a missing file") << "dangling" << int(ScanFile::Result::Exists);
    QTest::newRow("in a missing folder") << "nofolder" << int(ScanFile::Result::Failed);
}

void ScanFileTest::writing_never_goes_through_what_is_already_there()
{
    QFETCH(QString, planted);
    QFETCH(int, expected);
    const QString folder = m_runtime;
    QString target = QDir(folder).filePath(QStringLiteral("temp.bmp"));
    const QString other = QDir(folder).filePath(QStringLiteral("letter.txt"));
    const QString missing = QDir(folder).filePath(QStringLiteral("created-through-link"));
    writeBytes(other, "the user's letter");
    if (planted == QLatin1String("file"))
        writeBytes(target, "old");
    else if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(other, target));
    else if (planted == QLatin1String("dangling"))
        QVERIFY(QFile::link(missing, target));
    else if (planted == QLatin1String("nofolder"))
        target = QDir(folder).filePath(QStringLiteral("gone/temp.bmp"));

    QCOMPARE(int(ScanFile::writeNew(target, "BMnew")), expected);
    QCOMPARE(readBytes(other), QByteArray("the user's letter"));
    QVERIFY(!QFileInfo::exists(missing));
    if (planted.isEmpty())
        QCOMPARE(readBytes(target), QByteArray("BMnew"));
    if (planted == QLatin1String("file"))
        QCOMPARE(readBytes(target), QByteArray("old"));
    if (planted == QLatin1String("link") || planted == QLatin1String("dangling"))
        QVERIFY(QFileInfo(target).isSymLink());
}

void ScanFileTest::a_scan_leaves_a_planted_temp_bmp_alone_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("where"); // program folder or the temporary folder
    QTest::newRow("link to another file in the program folder") << "link" << "program";
    QTest::newRow("link to a missing file in the program folder") << "dangling" << "program";
    QTest::newRow("plain file in the program folder") << "file" << "program";
    QTest::newRow("link in the temporary folder, no runtime folder") << "link" << "tmp";
}

// The attack: temp.bmp, where the scan used to go, is a link to another of
// the user's files. The scan shows its picture, says nothing is wrong, and
// the other file, the link and the folders are as they were.
void ScanFileTest::a_scan_leaves_a_planted_temp_bmp_alone()
{
    QFETCH(QString, planted);
    QFETCH(QString, where);
    const QString tmp = m_dir.filePath(QStringLiteral("tmp-scan"));
    QVERIFY(QDir().mkpath(tmp));
    if (where == QLatin1String("tmp")) {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    const QString folder = where == QLatin1String("tmp") ? tmp : m_appDir;
    const QString planted_path = QDir(folder).filePath(QStringLiteral("temp.bmp"));
    const QString other = m_dir.filePath(QStringLiteral("thesis.odt"));
    const QString missing = m_dir.filePath(QStringLiteral("made-through-link"));
    QFile::remove(planted_path);
    QFile::remove(missing);
    writeBytes(other, "chapter one");
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(other, planted_path));
    else if (planted == QLatin1String("dangling"))
        QVERIFY(QFile::link(missing, planted_path));
    else
        writeBytes(planted_path, "not a scan");

    App::setPath(m_appDir);
    Twain::setCurrentSource(QString());
    RecordingMsgBox boxes;
    MainWindowHooks hooks;
    addImagingHooks(hooks);
    hooks.endApplication = [] {};
    frmcovercreator window(hooks);
    window.Form_Load();
    window.SSTab1()->setTab(8);
    window.SSTab1()->page(8)->findChild<ScanTab *>()->cmdAquire()->click();

    QVERIFY2(boxes.shown.isEmpty(), boxes.shown.isEmpty() ? "" : qPrintable(boxes.shown.first().text));
    QCOMPARE(window.Image20()->picture().size(), QSize(944, 1181));
    QCOMPARE(readBytes(other), QByteArray("chapter one"));
    QVERIFY(!QFileInfo::exists(missing));
    if (planted == QLatin1String("file"))
        QCOMPARE(readBytes(planted_path), QByteArray("not a scan"));
    else
        QVERIFY(QFileInfo(planted_path).isSymLink());
    // Nothing of the scan is left behind.
    QVERIFY(scanFolders(m_runtime).isEmpty());
    QVERIFY(scanFolders(tmp).isEmpty());
    window.close();
    QFile::remove(planted_path);
}

QTEST_MAIN(ScanFileTest)
#include "tst_scanfile.moc"
