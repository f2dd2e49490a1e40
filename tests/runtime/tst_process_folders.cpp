// Private working folders named after their process, and the removal at
// start of those whose process was killed.
#include "ProcessFolders.h"
#include "ScanFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process id that has just ended, as a killed copy's was.
pid_t deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void writeFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("scan");
}

} // namespace

class ProcessFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    // A copy killed while its folder exists: the folder is there, then goes at the next start.
    void a_killed_copys_folder_goes_at_the_next_start()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const pid_t child = ::fork();
        if (child == 0) {
            // The scan's own folder, in the runtime folder as a session has it.
            ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(base.path()).constData(), 1);
            ScanFile::PrivateFolder folder;
            if (folder.isValid())
                ScanFile::writeNew(folder.filePath(QStringLiteral("scan.bmp")), "BM");
            ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const QStringList left = QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left[0].startsWith(QStringLiteral("kovra2-scan-%1-").arg(child)), qPrintable(left[0]));
        QCOMPARE(QFileInfo(base.filePath(left[0])).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());

        QCOMPARE(ProcessFolders::removeLeftovers(base.path(), "kovra2-print"), 0); // another kind's name
        QCOMPARE(ProcessFolders::removeLeftovers(base.path(), ScanFile::LeftoverPrefix), 1);
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    }

    void only_the_users_own_folders_of_ended_processes_go_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("an ended process's folder, with files") << "dead" << true;
        QTest::newRow("this process's folder") << "self" << false;
        QTest::newRow("a running process's folder") << "running" << false;
        QTest::newRow("a link by such a name, to a folder") << "link" << false;
        QTest::newRow("a plain file by such a name") << "file" << false;
        QTest::newRow("another user's folder") << "other user" << false;
        QTest::newRow("a name without a process id") << "no pid" << false;
        QTest::newRow("a name with more after the id") << "long tail" << false;
    }

    void only_the_users_own_folders_of_ended_processes_go()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        if (kind == QLatin1String("other user") && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir base;
        QTemporaryDir elsewhere; // what a link points at
        QVERIFY(base.isValid() && elsewhere.isValid());
        writeFile(elsewhere.filePath(QStringLiteral("keep.txt")));

        const pid_t dead = deadPid();
        pid_t pid = dead;
        if (kind == QLatin1String("self"))
            pid = ::getpid();
        else if (kind == QLatin1String("running"))
            pid = ::getppid();
        QString name = QStringLiteral("kovra2-scan-%1-aB3dE9").arg(pid);
        if (kind == QLatin1String("no pid"))
            name = QStringLiteral("kovra2-scan-aB3dE9");
        else if (kind == QLatin1String("long tail"))
            name = QStringLiteral("kovra2-scan-%1-aB3dE9-x").arg(dead);
        const QString path = base.filePath(name);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), path));
        } else if (kind == QLatin1String("file")) {
            writeFile(path);
        } else {
            QVERIFY(QDir().mkdir(path));
            writeFile(path + QStringLiteral("/scan.bmp"));
            if (kind == QLatin1String("other user"))
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }

        QCOMPARE(ProcessFolders::removeLeftovers(base.path(), "kovra2-scan"), removed ? 1 : 0);
        struct stat st{};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st) == 0, !removed);
        QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep.txt"))));
    }
};

QTEST_GUILESS_MAIN(ProcessFoldersTest)
#include "tst_process_folders.moc"
