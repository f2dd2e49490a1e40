#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ProcessRun.h"

#include <unistd.h>

namespace {

QString program()
{
    return qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/kovra2");
}

// As from a text console: no display, no platform chosen for Qt. A window
// could not open here, so a clean exit shows none was attempted.
QProcessEnvironment console(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

using Run = ProcessRun;

Run run(const QString &command, const QStringList &arguments, const QProcessEnvironment &env)
{
    return ProcessRun::of(command, arguments, env);
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void arguments_and_exit_statuses_data();
    void arguments_and_exit_statuses();
    void help_names_every_picture_format_read_for_each_cover();
    void version_names_the_settings_file_of_a_build();
    void version_of_a_copy_in_a_folder_the_user_cannot_write();

private:
    QTemporaryDir m_dir;
    QString m_home;
};

void CommandLineTest::initTestCase()
{
    QVERIFY(QFileInfo(program()).isExecutable());
    QVERIFY(m_dir.isValid());
    m_home = m_dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
}

void CommandLineTest::arguments_and_exit_statuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // a line stdout must hold; empty: stdout empty
    QTest::addColumn<QString>("err");  // the first line of stderr; empty: stderr empty

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "  -v, --version" << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: " << "";
    QTest::newRow("--help names --print") << QStringList{"--help"} << 0 << "  --print  " << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "kovra2 " KOVRA_VERSION << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "kovra2 " KOVRA_VERSION << "";
    QTest::newRow("Qt's own options pass") << QStringList{"-platform", "xcb", "-style", "fusion", "--version"} << 0
                                           << "kovra2 " KOVRA_VERSION << "";
    QTest::newRow("unknown option") << QStringList{"--prnt"} << 2 << "" << "kovra2: Unknown option '--prnt'.";
    QTest::newRow("unknown option beside --help") << QStringList{"--help", "--bogus"} << 2 << ""
                                                  << "kovra2: Unknown option '--bogus'.";
    QTest::newRow("a file named") << QStringList{"front.jpg"} << 2 << ""
                                  << "kovra2: Unexpected argument 'front.jpg'.";
    QTest::newRow("missing value") << QStringList{"-platform"} << 2 << ""
                                   << "kovra2: Missing value after '-platform'.";
}

void CommandLineTest::arguments_and_exit_statuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = run(program(), arguments, console(m_home));
    QCOMPARE(r.status, status);
    if (out.isEmpty())
        QCOMPARE(r.out, QString());
    else
        QVERIFY2(r.out.split(QLatin1Char('\n')).filter(out).size() == 1, qPrintable(r.out));
    if (err.isEmpty()) {
        QCOMPARE(r.err, QString());
    } else {
        QCOMPARE(r.err.section(QLatin1Char('\n'), 0, 0), err);
        QCOMPARE(r.err.section(QLatin1Char('\n'), 1, 1), QStringLiteral("Try 'kovra2 --help' for more information."));
    }
    // Telling about the program never writes a settings file.
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/.config/kovra2")));
}

void CommandLineTest::help_names_every_picture_format_read_for_each_cover()
{
    const Run r = run(program(), {QStringLiteral("--help")}, console(m_home));
    QCOMPARE(r.status, 0);
    // An option's text may wrap over lines: take each cover's whole entry.
    const QString out = r.out.simplified();
    const QStringList entries = out.split(QStringLiteral("With --print: the picture for")).mid(1);
    QCOMPARE(entries.size(), 8);
    for (const QString &entry : entries) {
        const QString text = entry.section(QLatin1Char(')'), 0, 0);
        for (const char *format : {"BMP", "GIF", "JPEG", "PNG", "TIFF", "WebP"})
            QVERIFY2(text.contains(QLatin1String(format)), qPrintable(format + (QStringLiteral(" not in ") + text)));
    }
}

void CommandLineTest::version_names_the_settings_file_of_a_build()
{
    const Run r = run(program(), {QStringLiteral("--version")}, console(m_home));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("kovra2 " KOVRA_VERSION "\nSettings file: %1/kovra2.ini\n")
                        .arg(QDir::cleanPath(qEnvironmentVariable("KOVRA_APP_DIR"))));
}

// An installed copy: the program's folder belongs to root and the user may
// not write it, so the user's own file is named, with the shipped defaults.
void CommandLineTest::version_of_a_copy_in_a_folder_the_user_cannot_write()
{
    const QString installed = m_dir.filePath(QStringLiteral("usr/lib/kovra2"));
    QVERIFY(QDir().mkpath(installed));
    QVERIFY(QFile::copy(program(), installed + QStringLiteral("/kovra2")));
    QFile shipped(installed + QStringLiteral("/kovra2.ini"));
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.write("[MAIN]\nTab=1\n");
    shipped.close();

    QString command = installed + QStringLiteral("/kovra2");
    QStringList arguments{QStringLiteral("--version")};
    QString home = m_home;
    QProcessEnvironment env = console(home);
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                          | QFileDevice::ExeOther;
    if (::geteuid() == 0) {
        // Root writes anywhere: run the copy as the unprivileged user nobody,
        // with a home of its own, as a packaged program runs for a user.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("needs setpriv to run as an ordinary user");
        for (QString folder = installed; folder.startsWith(m_dir.path()); folder = QFileInfo(folder).path())
            QVERIFY(QFile::setPermissions(folder, everyone));
        home = m_dir.filePath(QStringLiteral("nobody"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chown(QFile::encodeName(home).constData(), 65534, 65534) == 0);
        env = console(home);
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), command} + arguments;
        command = setpriv;
    } else {
        QVERIFY(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const Run r = run(command, arguments, env);
    QFile::setPermissions(installed, everyone);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("kovra2 " KOVRA_VERSION "\nSettings file: %1/.config/kovra2/kovra2.ini\n"
                                   "Defaults read from: %2/kovra2.ini (until the settings file is first written)\n")
                        .arg(home, installed));
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config")));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
