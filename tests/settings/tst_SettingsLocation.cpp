#include "App.h"
#include "AsOrdinaryUser.h"
#include "ProcessRun.h"
#include "PrivateProfile.h"
#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <sys/stat.h>

namespace {

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString readValue(const QString &file, const QString &section, const QString &key)
{
    QString buffer(200, QLatin1Char('*'));
    const int n = Profile::GetPrivateProfileString(section, key, QString(), buffer, 200, file);
    return buffer.left(n);
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

const QByteArray Shipped = "[MAIN]\r\nTab=3\r\nFront=1\r\n[PAPER]\r\nSize=a4\r\n";

} // namespace

// Which kovra2.ini the program reads and writes, for each kind of place it
// may be started from. The tests run as root, where mode bits cannot make a
// folder unwritable, so the program folder's writability is given by the test.
class tst_SettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chosen_file_data();
    void chosen_file();
    void xdg_config_home_data();
    void xdg_config_home();
    void a_section_written_first_keeps_the_shipped_defaults();
    void the_users_file_once_made_wins_over_the_shipped_one();
    void a_real_read_only_folder_is_not_written();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_program;
    QString m_home;
    QString m_config;
    bool m_programWritable = true;
};

void tst_SettingsLocation::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_program = m_root->filePath(QStringLiteral("usr/lib/kovra2"));
    m_home = m_root->filePath(QStringLiteral("home"));
    m_config = m_root->filePath(QStringLiteral("xdg"));
    QVERIFY(QDir().mkpath(m_program));
    QVERIFY(QDir().mkpath(m_home));
    App::setPath(m_program);
    qputenv("HOME", QFile::encodeName(m_home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    m_programWritable = true;
    SettingsLocation::setFolderWritableForTests([this](const QString &folder) {
        return QDir::cleanPath(folder) == QDir::cleanPath(m_program) ? m_programWritable : true;
    });
}

void tst_SettingsLocation::cleanup()
{
    SettingsLocation::setFolderWritableForTests({});
    App::setPath(QString());
    m_root.reset();
}

void tst_SettingsLocation::chosen_file_data()
{
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<bool>("fileBeside");
    QTest::addColumn<bool>("userFileBefore");
    QTest::addColumn<QString>("read");   // program, user
    QTest::addColumn<QString>("write");  // program, user
    QTest::addColumn<QByteArray>("userFileAfterWritePath");

    QTest::newRow("writable program folder, no file yet")
        << true << false << false << "program" << "program" << QByteArray();
    QTest::newRow("writable program folder with its file")
        << true << true << false << "program" << "program" << QByteArray();
    QTest::newRow("writable program folder ignores a user file")
        << true << true << true << "program" << "program" << QByteArray("[MAIN]\nTab=5\n");
    QTest::newRow("read-only folder without a shipped file")
        << false << false << false << "user" << "user" << QByteArray();
    QTest::newRow("read-only folder with a shipped file, first start")
        << false << true << false << "program" << "user" << Shipped;
    QTest::newRow("read-only folder with a shipped file, user file exists")
        << false << true << true << "user" << "user" << QByteArray("[MAIN]\nTab=5\n");
}

void tst_SettingsLocation::chosen_file()
{
    QFETCH(bool, programWritable);
    QFETCH(bool, fileBeside);
    QFETCH(bool, userFileBefore);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QByteArray, userFileAfterWritePath);

    m_programWritable = programWritable;
    const QString beside = QDir(m_program).filePath(QStringLiteral("kovra2.ini"));
    const QString user = QDir(m_config).filePath(QStringLiteral("kovra2/kovra2.ini"));
    if (fileBeside)
        writeBytes(beside, Shipped);
    if (userFileBefore)
        writeBytes(user, "[MAIN]\nTab=5\n");

    QCOMPARE(SettingsLocation::userFile(), user);
    QCOMPARE(SettingsLocation::readPath(), read == QLatin1String("program") ? beside : user);
    const QString expectedWrite = write == QLatin1String("program") ? beside : user;
    QCOMPARE(SettingsLocation::pathInUse(), expectedWrite);
    QCOMPARE(SettingsLocation::writePath(), expectedWrite);
    QCOMPARE(readBytes(user), userFileAfterWritePath);
    QCOMPARE(QFileInfo::exists(user), !userFileAfterWritePath.isNull());
    if (write == QLatin1String("user")) {
        if (!userFileBefore)
            QCOMPARE(modeOf(QFileInfo(user).path()), 0700);
        // The write itself lands there and is read back from there.
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("7"),
                                                   SettingsLocation::writePath()));
        QCOMPARE(SettingsLocation::readPath(), user);
        QCOMPARE(readValue(SettingsLocation::readPath(), QStringLiteral("MAIN"), QStringLiteral("Tab")),
                 QStringLiteral("7"));
    } else if (!userFileBefore) {
        QVERIFY(!QFileInfo::exists(QFileInfo(user).path())); // nothing made for the user
    }
    // The shipped file is never written.
    if (fileBeside && !programWritable)
        QCOMPARE(readBytes(beside), Shipped);
}

void tst_SettingsLocation::xdg_config_home_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("expected"); // relative to the test's root

    QTest::newRow("set") << QByteArray("xdg") << "xdg/kovra2/kovra2.ini";
    QTest::newRow("unset") << QByteArray() << "home/.config/kovra2/kovra2.ini";
    QTest::newRow("empty") << QByteArray("") << "home/.config/kovra2/kovra2.ini";
    QTest::newRow("relative, ignored") << QByteArray("relative/config") << "home/.config/kovra2/kovra2.ini";
}

void tst_SettingsLocation::xdg_config_home()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else if (xdg.isEmpty() || xdg.startsWith("relative"))
        qputenv("XDG_CONFIG_HOME", xdg);
    else
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root->filePath(QString::fromLatin1(xdg))));
    m_programWritable = false;

    const QString user = m_root->filePath(expected);
    QCOMPARE(SettingsLocation::userFile(), user);
    QCOMPARE(SettingsLocation::writePath(), user);
    // Every folder the program had to make is the user's alone.
    QCOMPARE(modeOf(QFileInfo(user).path()), 0700);
    if (xdg.isNull() || !xdg.startsWith("xdg"))
        QCOMPARE(modeOf(m_home + QStringLiteral("/.config")), 0700);
    QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                               SettingsLocation::writePath()));
    QCOMPARE(readValue(user, QStringLiteral("MAIN"), QStringLiteral("Tab")), QStringLiteral("2"));
}

// Other settings are written when the user changes them, long before the
// main window's own section at exit: the first of them must not start a user
// file that has lost the shipped defaults of every other section.
void tst_SettingsLocation::a_section_written_first_keeps_the_shipped_defaults()
{
    m_programWritable = false;
    writeBytes(QDir(m_program).filePath(QStringLiteral("kovra2.ini")), Shipped);

    QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("ALIGN"), QStringLiteral("OffsetX"), QStringLiteral("12"),
                                               SettingsLocation::writePath()));
    const QString file = SettingsLocation::readPath();
    QCOMPARE(file, SettingsLocation::userFile());
    QCOMPARE(readValue(file, QStringLiteral("MAIN"), QStringLiteral("Tab")), QStringLiteral("3"));
    QCOMPARE(readValue(file, QStringLiteral("PAPER"), QStringLiteral("Size")), QStringLiteral("a4"));
    QCOMPARE(readValue(file, QStringLiteral("ALIGN"), QStringLiteral("OffsetX")), QStringLiteral("12"));
}

void tst_SettingsLocation::the_users_file_once_made_wins_over_the_shipped_one()
{
    m_programWritable = false;
    const QString shipped = QDir(m_program).filePath(QStringLiteral("kovra2.ini"));
    writeBytes(shipped, Shipped);
    QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("6"),
                                               SettingsLocation::writePath()));
    // A packager's update of the defaults does not undo the user's choice.
    writeBytes(shipped, "[MAIN]\nTab=1\n");
    QVERIFY(SettingsLocation::shippedDefaultsInUse().isEmpty());
    QCOMPARE(readValue(SettingsLocation::readPath(), QStringLiteral("MAIN"), QStringLiteral("Tab")),
             QStringLiteral("6"));
    QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Front"), QStringLiteral("0"),
                                               SettingsLocation::writePath()));
    QCOMPARE(readValue(SettingsLocation::readPath(), QStringLiteral("MAIN"), QStringLiteral("Tab")),
             QStringLiteral("6"));
}

// Without the test's stand-in, the real check decides: as an ordinary user a
// folder of mode 0555 sends the settings to the user's file. Root may write
// any folder, so there a copy runs as nobody and the folder belongs to root.
void tst_SettingsLocation::a_real_read_only_folder_is_not_written()
{
    if (AsOrdinaryUser::needed() && AsOrdinaryUser::setpriv().isEmpty())
        QSKIP("needs setpriv to run as an ordinary user");
    SettingsLocation::setFolderWritableForTests({});
    writeBytes(QDir(m_program).filePath(QStringLiteral("kovra2.ini")), Shipped);
    const auto writePathAsUser = [this] {
        const auto [command, arguments] = AsOrdinaryUser::command(
            QCoreApplication::applicationDirPath() + QStringLiteral("/location_tool"), {m_program});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        const ProcessRun r = ProcessRun::of(command, arguments, env);
        return r.status == 0 ? r.out.trimmed() : QStringLiteral("failed: ") + r.err;
    };
    QVERIFY(AsOrdinaryUser::openUpTo(m_program, m_root->path()));
    QVERIFY(AsOrdinaryUser::own(m_home));
    QVERIFY(QDir().mkpath(m_config));
    QVERIFY(AsOrdinaryUser::own(m_config));
    if (!AsOrdinaryUser::needed())
        QVERIFY(QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QCOMPARE(writePathAsUser(), SettingsLocation::userFile());
    // The user's file starts from the shipped one; the program's is untouched.
    QCOMPARE(readBytes(SettingsLocation::userFile()), Shipped);
    QCOMPARE(readBytes(QDir(m_program).filePath(QStringLiteral("kovra2.ini"))), Shipped);
    QCOMPARE(QDir(m_program).entryList(QDir::Files | QDir::Hidden), QStringList{"kovra2.ini"});

    // The same folder made the user's own is written beside the program.
    QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(AsOrdinaryUser::own(m_program));
    QCOMPARE(writePathAsUser(), QDir(m_program).filePath(QStringLiteral("kovra2.ini")));
}

QTEST_GUILESS_MAIN(tst_SettingsLocation)
#include "tst_SettingsLocation.moc"
