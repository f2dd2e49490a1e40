#include "CupsDestinations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "FileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tool()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lpoptions_write_tool");
}

// A user other than root for the files of "the user" when the tests run as root.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

} // namespace

// The default-printer write into ~/.cups/lpoptions.
class LpoptionsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString lpoptions() const { return m_home.filePath(QStringLiteral(".cups/lpoptions")); }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.filePath(QStringLiteral(".cups"))).removeRecursively();
        qunsetenv("SUDO_UID");
    }

    void the_default_moves_and_every_other_byte_stays_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file yet") << QByteArray() << "KovraA" << QByteArray("Default KovraA\n");
        QTest::newRow("old default keeps its options as a Dest line")
            << QByteArray("Default KovraB sides=two-sided-long-edge\nDest KovraA/draft print-quality=3\n") << "KovraA"
            << QByteArray("Dest KovraB sides=two-sided-long-edge\nDest KovraA/draft print-quality=3\nDefault KovraA\n");
        QTest::newRow("the destination's Dest line becomes the Default, in place")
            << QByteArray("Dest KovraB x=1\nDest KovraA media=Letter\n") << "KovraA"
            << QByteArray("Dest KovraB x=1\nDefault KovraA media=Letter\n");
        QTest::newRow("old default without options goes")
            << QByteArray("Default KovraB\nDest KovraC y=2\n") << "KovraA" << QByteArray("Dest KovraC y=2\nDefault KovraA\n");
        QTest::newRow("queue names without regard to case")
            << QByteArray("dest kovraa copies=2\n") << "KovraA" << QByteArray("Default KovraA copies=2\n");
        QTest::newRow("crlf lines and bytes that are not utf-8 kept")
            << QByteArray("# r\xe9glages\r\nDest KovraB media=\xff\xfe\r\nDefault KovraC a=\x80\r\n") << "KovraB"
            << QByteArray("# r\xe9glages\r\nDefault KovraB media=\xff\xfe\r\nDest KovraC a=\x80\r\n");
        QTest::newRow("last line without a line end, blank lines kept")
            << QByteArray("\n\nDest KovraB x=1") << "KovraA" << QByteArray("\n\nDest KovraB x=1\nDefault KovraA\n");
        QTest::newRow("words apart by any white space, as libcups reads them")
            << QByteArray("Default\fKovraB\nDest\vKovraC y=2\n") << "KovraA"
            << QByteArray("Dest\vKovraC y=2\nDefault KovraA\n");
        QTest::newRow("a lone cr ends a line, as libcups reads it")
            << QByteArray("Dest KovraC y=2\rDefault KovraB\rDest KovraD\r") << "KovraA"
            << QByteArray("Dest KovraC y=2\rDest KovraD\rDefault KovraA\n");
        QTest::newRow("a line ending in a lone cr keeps it when the default after it goes")
            << QByteArray("x=2\rDefault KovraB\n\nDest KovraC\n") << "KovraA"
            << QByteArray("x=2\r\r\nDest KovraC\nDefault KovraA\n");
        // 0xA0 is no white space to libcups: that line names no default.
        QTest::newRow("a byte that is not ascii white space joins the word")
            << QByteArray("Default\xa0KovraB x=1\n") << "KovraA"
            << QByteArray("Default\xa0KovraB x=1\nDefault KovraA\n");
        QTest::newRow("already the default: nothing changes")
            << QByteArray("Default KovraA\r\n# mine\n") << "KovraA" << QByteArray("Default KovraA\r\n# mine\n");
    }

    void the_default_moves_and_every_other_byte_stays()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);
        if (!before.isNull()) {
            QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".cups"))));
            writeBytes(lpoptions(), before);
        }
        QVERIFY(CupsDestinations::writeLpoptionsDefault(lpoptions(), name));
        QCOMPARE(readBytes(lpoptions()), after);
        QCOMPARE(QDir(m_home.filePath(QStringLiteral(".cups"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("lpoptions")});
    }

    // A new file is the user's alone (0600 in a 0700 folder), whatever the
    // umask: libcups makes the folder 0700 and the file 0666 less the umask,
    // so nobody but the user could reach it anyway, and the tighter mode loses
    // no reader. A file already there keeps the mode its owner gave it.
    void the_files_mode_is_the_users_alone_or_kept_data()
    {
        QTest::addColumn<int>("before"); // the existing file's mode; 0: no file
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("after");
        QTest::newRow("new, umask 022") << 0 << 022 << 0600;
        QTest::newRow("new, umask 000") << 0 << 0 << 0600;
        QTest::newRow("kept 0644") << 0644 << 022 << 0644;
        QTest::newRow("kept 0640") << 0640 << 077 << 0640;
    }

    void the_files_mode_is_the_users_alone_or_kept()
    {
        QFETCH(int, before);
        QFETCH(int, umask);
        QFETCH(int, after);
        if (before != 0) {
            QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".cups"))));
            writeBytes(lpoptions(), "Default KovraB\n");
            QVERIFY(::chmod(QFile::encodeName(lpoptions()).constData(), mode_t(before)) == 0);
        }
        const mode_t old = ::umask(mode_t(umask));
        const bool written = CupsDestinations::writeLpoptionsDefault(lpoptions(), QStringLiteral("KovraA"));
        ::umask(old);
        QVERIFY(written);
        struct stat file {}, folder {};
        QVERIFY(::stat(QFile::encodeName(lpoptions()).constData(), &file) == 0);
        QCOMPARE(int(file.st_mode & 07777), after);
        if (before == 0) {
            QVERIFY(::stat(QFile::encodeName(m_home.filePath(QStringLiteral(".cups"))).constData(), &folder) == 0);
            QCOMPARE(int(folder.st_mode & 07777), 0700);
        }
    }

    // Rewriting a file it could not read would lose every Dest line in it.
    void a_file_that_cannot_be_read_is_left_alone()
    {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".cups"))));
        const QByteArray mine = "Dest KovraB sides=two-sided-long-edge\nDefault KovraB\n";
        writeBytes(lpoptions(), mine);
        QVERIFY(QFile::setPermissions(lpoptions(), QFileDevice::WriteOwner));
        QStringList command = {tool(), lpoptions(), QStringLiteral("KovraA")};
        if (geteuid() == 0) {
            // Root reads any file: the write runs as another user, who owns the home.
            for (const QString &path : {m_home.path(), m_home.filePath(QStringLiteral(".cups")), lpoptions()})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), OtherUser, OtherGroup), 0);
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(OtherUser),
                                  QStringLiteral("--regid=%1").arg(OtherGroup), QStringLiteral("--clear-groups")}
                      + command;
        }
        QProcess run;
        run.start(command.takeFirst(), command);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
        QFile::setPermissions(lpoptions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readBytes(lpoptions()), mine);
    }

    // A FIFO would block the program on its first read; a folder cannot be the file.
    void anything_but_a_regular_file_is_refused_without_waiting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
    }

    void anything_but_a_regular_file_is_refused_without_waiting()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".cups"))));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(lpoptions()).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(lpoptions()));
        QProcess run;
        run.start(tool(), {lpoptions(), QStringLiteral("KovraA")});
        const bool finished = run.waitForFinished(30000);
        if (!finished) {
            run.kill();
            run.waitForFinished();
        }
        QVERIFY2(finished, "the write blocked");
        QCOMPARE(run.exitCode(), 1);
        const QFileInfo after(lpoptions());
        QCOMPARE(after.isDir(), kind == QLatin1String("folder"));
        QCOMPARE(after.isFile(), false);
    }

    // Run through sudo with HOME kept, the home is the user's and the program
    // root: a link there must not have root rewrite what it points at.
    void run_for_another_user_only_that_users_own_file_is_written_data()
    {
        QTest::addColumn<QString>("sudoUid"); // empty: not run through sudo
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        const QString user = QString::number(OtherUser);
        QTest::newRow("sudo: link to a file of root's") << user << "link" << false;
        QTest::newRow("sudo: a file of root's in the user's home") << user << "root's file" << false;
        QTest::newRow("sudo: the user's own file") << user << "user's file" << true;
        QTest::newRow("sudo: no file yet") << user << "none" << true;
        QTest::newRow("root with another's HOME: link") << "" << "link" << false;
        QTest::newRow("root with another's HOME: that user's file") << "" << "user's file" << false;
    }

    void run_for_another_user_only_that_users_own_file_is_written()
    {
        if (geteuid() != 0)
            QSKIP("making files of another user needs root");
        QFETCH(QString, sudoUid);
        QFETCH(QString, kind);
        QFETCH(bool, written);
        if (!sudoUid.isEmpty())
            qputenv("SUDO_UID", sudoUid.toUtf8());

        const QString cups = m_home.filePath(QStringLiteral(".cups"));
        QVERIFY(QDir().mkpath(cups));
        QCOMPARE(::chown(QFile::encodeName(m_home.path()).constData(), OtherUser, OtherGroup), 0);
        QCOMPARE(::chown(QFile::encodeName(cups).constData(), OtherUser, OtherGroup), 0);
        QTemporaryDir elsewhere;
        const QString rootsFile = elsewhere.filePath(QStringLiteral("system.conf"));
        const QByteArray rootsBytes = "root's own settings\n";
        writeBytes(rootsFile, rootsBytes);
        const QByteArray usersBytes = "Dest KovraB x=1\n";
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(rootsFile, lpoptions()));
            QCOMPARE(::lchown(QFile::encodeName(lpoptions()).constData(), OtherUser, OtherGroup), 0);
        } else if (kind != QLatin1String("none")) {
            writeBytes(lpoptions(), usersBytes);
            if (kind == QLatin1String("user's file"))
                QCOMPARE(::chown(QFile::encodeName(lpoptions()).constData(), OtherUser, OtherGroup), 0);
        }

        QCOMPARE(CupsDestinations::writeLpoptionsDefault(lpoptions(), QStringLiteral("KovraA")), written);
        qunsetenv("SUDO_UID");
        QCOMPARE(readBytes(rootsFile), rootsBytes);
        QCOMPARE(QFileInfo(lpoptions()).isSymLink(), kind == QLatin1String("link"));
        if (kind == QLatin1String("none"))
            QCOMPARE(readBytes(lpoptions()), QByteArray("Default KovraA\n"));
        else if (kind != QLatin1String("link"))
            QCOMPARE(readBytes(lpoptions()), written ? usersBytes + "Default KovraA\n" : usersBytes);
        if (written) {
            // The user's file, not root's.
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(lpoptions()).constData(), &info), 0);
            QCOMPARE(info.st_uid, OtherUser);
            if (kind != QLatin1String("none"))
                QCOMPARE(info.st_gid, OtherGroup);
        }
    }
};

QTEST_GUILESS_MAIN(LpoptionsTest)
#include "LpoptionsTest.moc"
