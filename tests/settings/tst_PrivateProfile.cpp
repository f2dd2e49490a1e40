#include "PrivateProfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <QTest>

#include "FileBytes.h"

#include <unistd.h>

namespace {

// Reads with the 2000-character buffer of "*" the settings reader uses.
QString valueOf(const QString &file, const QString &key, const QString &section = QStringLiteral("MAIN"),
                const QString &fallback = QString())
{
    QString buffer(2000, QLatin1Char('*'));
    const int copied = Profile::GetPrivateProfileString(section, key, fallback, buffer, 2000, file);
    const QString value = buffer.left(buffer.indexOf(QChar(0)));
    return copied == value.size() ? value : QStringLiteral("<length %1 reported for %2>").arg(copied).arg(value.size());
}

QStringList leftovers(const QString &folder, const QString &keep)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(keep);
    return names;
}

} // namespace

class PrivateProfileTest : public QObject
{
    Q_OBJECT

private:
    // A folder of its own per test and row: whatever one that failed left
    // behind (a lock, a file written aside, a folder in the file's place)
    // cannot fail the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString file() const { return m_dir->filePath(QStringLiteral("kovra2.ini")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // A folder a test made unreadable must still be removable.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir->path()});
        m_dir.reset();
    }

    void reads_the_value_as_the_classic_calls_do_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("[MAIN]\nTab=3\n") << "Tab" << "3";
        QTest::newRow("leading blank kept") << QByteArray("[MAIN]\nTab= 8\n") << "Tab" << " 8";
        QTest::newRow("trailing blank kept") << QByteArray("[MAIN]\nFront=1 \n") << "Front" << "1 ";
        QTest::newRow("section and key without case") << QByteArray("[main]\ntAB=4\n") << "Tab" << "4";
        QTest::newRow("blanks around the key and section")
            << QByteArray("  [ MAIN ]  \n  Tab  =5\n") << "Tab" << "5";
        QTest::newRow("crlf line ends") << QByteArray("[MAIN]\r\nTab=6\r\nDir=/x\r\n") << "Tab" << "6";
        QTest::newRow("last line without a line end") << QByteArray("[MAIN]\nDir=/a b") << "Dir" << "/a b";
        // Read as a write leaves it once it has ended that line with an LF.
        QTest::newRow("last line ending in a bare cr") << QByteArray("[MAIN]\nDir=/a b\r") << "Dir" << "/a b";
        QTest::newRow("equals sign inside the value") << QByteArray("[MAIN]\nDir=/a=b\n") << "Dir" << "/a=b";
        QTest::newRow("empty value") << QByteArray("[MAIN]\nTab=\n") << "Tab" << "";
        QTest::newRow("key without an equals sign") << QByteArray("[MAIN]\nTab\n") << "Tab" << "";
        QTest::newRow("first of duplicate keys") << QByteArray("[MAIN]\nTab=1\nTab=2\n") << "Tab" << "1";
        QTest::newRow("first of duplicate sections") << QByteArray("[MAIN]\nTab=1\n[MAIN]\nTab=2\n") << "Tab" << "1";
        QTest::newRow("key only in a later duplicate section")
            << QByteArray("[MAIN]\nDir=/\n[MAIN]\nTab=2\n") << "Tab" << "";
        QTest::newRow("key of another section") << QByteArray("[OTHER]\nTab=7\n[MAIN]\nDir=/\n") << "Tab" << "";
        QTest::newRow("key before any section") << QByteArray("Tab=7\n[MAIN]\n") << "Tab" << "";
        QTest::newRow("comment line") << QByteArray("[MAIN]\n;Tab=7\nTab=2\n") << "Tab" << "2";
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[MAIN]\nTab=2\n") << "Tab" << "2";
        QTest::newRow("text after the closing bracket") << QByteArray("[MAIN] old\nTab=2\n") << "Tab" << "2";
        QTest::newRow("non-ascii value") << QByteArray("[MAIN]\nDir=/home/zo\xC3\xAB\n") << "Dir"
                                         << QStringLiteral("/home/zo\u00EB");
        QTest::newRow("no section") << QByteArray("Tab=7\n") << "Tab" << "";
        QTest::newRow("empty file") << QByteArray() << "Tab" << "";
        QTest::newRow("value holding a nul ends there") << QByteArray("[MAIN]\nDir=/a\0b\n", 15) << "Dir" << "/a";
    }

    void reads_the_value_as_the_classic_calls_do()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeBytes(file(), content);
        QCOMPARE(valueOf(file(), key), expected);
    }

    void a_missing_value_gives_the_default()
    {
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QString()); // no file at all
        writeBytes(file(), "[MAIN]\n");
        QCOMPARE(valueOf(file(), QStringLiteral("Tab"), QStringLiteral("MAIN"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        QCOMPARE(valueOf(m_dir->path(), QStringLiteral("Tab")), QString()); // a folder, not a file
    }

    void the_buffer_size_cuts_the_value_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::newRow("1998 fit") << 1998 << 1998;
        QTest::newRow("1999 fit") << 1999 << 1999;
        QTest::newRow("2000 cut") << 2000 << 1999;
        QTest::newRow("three megabytes cut") << 3 * 1024 * 1024 << 1999;
    }

    void the_buffer_size_cuts_the_value()
    {
        QFETCH(int, length);
        QFETCH(int, kept);
        QByteArray value(length, 'v');
        for (int i = 0; i < length; i += 97)
            value[i] = char('a' + i % 26);
        writeBytes(file(), "[MAIN]\nDir=" + value + "\nTab=1\n");
        QString buffer(2000, QLatin1Char('*'));
        const int copied = Profile::GetPrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Dir"), QString(),
                                                            buffer, 2000, file());
        QCOMPARE(copied, kept);
        QCOMPARE(buffer.left(kept), QString::fromLatin1(value.left(kept)));
        QCOMPARE(buffer[kept], QChar(0));
        QCOMPARE(buffer.mid(kept + 1), QString(2000 - kept - 1, QLatin1Char('*'))); // the rest untouched
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QStringLiteral("1"));
    }

    void a_smaller_size_than_the_buffer_is_honoured()
    {
        writeBytes(file(), "[MAIN]\nDir=/abcdef\n");
        QString buffer(10, QLatin1Char('*'));
        QCOMPARE(Profile::GetPrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Dir"), QString(), buffer, 4,
                                                  file()),
                 3);
        QCOMPARE(buffer, QStringLiteral("/ab") + QChar(0) + QStringLiteral("******"));
        // A size beyond the buffer never writes past its end.
        QString tiny(3, QLatin1Char('*'));
        QCOMPARE(Profile::GetPrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Dir"), QString(), tiny, 2000,
                                                  file()),
                 2);
        QCOMPARE(tiny, QStringLiteral("/a") + QChar(0));
    }

    void a_value_led_by_a_byte_order_mark_reads_back_whole()
    {
        // U+FEFF at the start of a value is text, not the file's byte order mark.
        const QString value = QChar(0xFEFF) + QStringLiteral("[x");
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Dir"), value, file()));
        QCOMPARE(valueOf(file(), QStringLiteral("Dir")), value);
    }

    void garbage_and_huge_lines_around_the_section_do_not_hide_it()
    {
        QByteArray garbage(4 * 1024 * 1024, '\0');
        QRandomGenerator random(7);
        for (char &c : garbage) {
            c = char(random.bounded(256));
            if (c == '\n' || c == '[')
                c = 'g';
        }
        writeBytes(file(), garbage + "\n[MAIN]\nTab=2\n" + garbage + "\nFront=1\n");
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QStringLiteral("2"));
        QCOMPARE(valueOf(file(), QStringLiteral("Front")), QStringLiteral("1"));
        // Garbage with no structure at all reads as nothing and can still be written to.
        writeBytes(file(), garbage);
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QString());
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("3"),
                                                   file()));
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QStringLiteral("3"));
        QVERIFY(readBytes(file()).startsWith(garbage));
    }

    void writing_edits_only_what_it_must_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray() << "Drive" << "/" << QByteArray("[MAIN]\nDrive=/\n");
        QTest::newRow("value replaced in place, other lines kept")
            << QByteArray("; mine\n[MAIN]\nDrive=/\nColour=blue\nTab=1\n\n[Other]\nTab=9\n") << "Tab" << "4"
            << QByteArray("; mine\n[MAIN]\nDrive=/\nColour=blue\nTab=4\n\n[Other]\nTab=9\n");
        QTest::newRow("stored spelling of the key kept")
            << QByteArray("[main]\n  tab = 1\n") << "Tab" << "2" << QByteArray("[main]\n  tab =2\n");
        QTest::newRow("new key after the section's last line")
            << QByteArray("[MAIN]\nDrive=/\n\n[Other]\nx=1\n") << "Dir" << "/home"
            << QByteArray("[MAIN]\nDrive=/\nDir=/home\n\n[Other]\nx=1\n");
        QTest::newRow("new key after a last line without a line end")
            << QByteArray("[MAIN]\nDrive=/") << "Dir" << "/tmp" << QByteArray("[MAIN]\nDrive=/\nDir=/tmp\n");
        QTest::newRow("new section at the end")
            << QByteArray("[Other]\nx=1\n") << "Tab" << "0" << QByteArray("[Other]\nx=1\n\n[MAIN]\nTab=0\n");
        QTest::newRow("crlf file keeps crlf")
            << QByteArray("[MAIN]\r\nDrive=/\r\n\r\n[Other]\r\n") << "Dir" << "/x"
            << QByteArray("[MAIN]\r\nDrive=/\r\nDir=/x\r\n\r\n[Other]\r\n");
        QTest::newRow("crlf value replaced") << QByteArray("[MAIN]\r\nTab=1\r\n") << "Tab" << "2"
                                             << QByteArray("[MAIN]\r\nTab=2\r\n");
        QTest::newRow("first of duplicate keys") << QByteArray("[MAIN]\nTab=1\nTab=5\n") << "Tab" << "2"
                                                 << QByteArray("[MAIN]\nTab=2\nTab=5\n");
        QTest::newRow("first of duplicate sections")
            << QByteArray("[MAIN]\nDrive=/\n[MAIN]\nTab=5\n") << "Tab" << "2"
            << QByteArray("[MAIN]\nDrive=/\nTab=2\n[MAIN]\nTab=5\n");
        QTest::newRow("blanks of the value written as given") << QByteArray("[MAIN]\n") << "Dir" << " /a b "
                                                              << QByteArray("[MAIN]\nDir= /a b \n");
        // A last line ending in a lone CR is ended with an LF, the CR kept.
        QTest::newRow("new section after a last line ending in a bare cr")
            << QByteArray("[Other]\nx=1\r") << "Tab" << "0" << QByteArray("[Other]\nx=1\r\n\n[MAIN]\nTab=0\n");
        QTest::newRow("new key after a last line ending in a bare cr")
            << QByteArray("[MAIN]\nDrive=/\r") << "Dir" << "/tmp" << QByteArray("[MAIN]\nDrive=/\r\nDir=/tmp\n");
        QTest::newRow("value replaced on a last line ending in a bare cr")
            << QByteArray("[MAIN]\nTab=1\r") << "Tab" << "2" << QByteArray("[MAIN]\nTab=2\r");
        QTest::newRow("new section in a crlf file cut after its last cr")
            << QByteArray("[Other]\r\nx=1\r") << "Tab" << "0"
            << QByteArray("[Other]\r\nx=1\r\n\r\n[MAIN]\r\nTab=0\r\n");
    }

    void writing_edits_only_what_it_must()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeBytes(file(), before);
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), key, value, file()));
        QCOMPARE(readBytes(file()), after);
        QCOMPARE(valueOf(file(), key), value);
        QCOMPARE(leftovers(m_dir->path(), QStringLiteral("kovra2.ini")), QStringList());
    }

    void new_keys_are_appended_in_the_order_written()
    {
        const QStringList keys = {"Drive", "Dir", "Tab", "Front", "Inside", "Back", "DVD", "Mini", "PSP", "DS", "SLIM"};
        for (const QString &key : keys)
            QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), key, QStringLiteral("0"), file()));
        QCOMPARE(readBytes(file()),
                 QByteArray("[MAIN]\nDrive=0\nDir=0\nTab=0\nFront=0\nInside=0\nBack=0\nDVD=0\nMini=0\nPSP=0\nDS=0\n"
                            "SLIM=0\n"));
    }

    // A line break in a value (a folder name may hold one) would add lines of its own.
    void values_and_names_that_would_not_stay_on_their_line_are_refused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("newline in the value") << "MAIN" << "Dir" << "/tmp/a\nTab=8";
        QTest::newRow("carriage return in the value") << "MAIN" << "Dir" << "/tmp/a\r";
        QTest::newRow("nul in the value") << "MAIN" << "Dir" << QStringLiteral("/a") + QChar(0);
        QTest::newRow("equals sign in the key") << "MAIN" << "a=b" << "1";
        QTest::newRow("empty key") << "MAIN" << "" << "1";
        QTest::newRow("key opening a section") << "MAIN" << "[x" << "1";
        QTest::newRow("bracket in the section") << "MA]IN" << "Tab" << "1";
        QTest::newRow("empty section") << "" << "Tab" << "1";
        // The reader takes a leading U+FEFF for a byte order mark: such a name is never found again.
        QTest::newRow("key led by a byte order mark") << "MAIN" << QStringLiteral("\uFEFFTab") << "1";
        QTest::newRow("section led by a byte order mark") << QStringLiteral("\uFEFFMAIN") << "Tab" << "1";
        QTest::newRow("byte order mark after blanks") << "MAIN" << QStringLiteral("  \uFEFFDir") << "1";
    }

    void values_and_names_that_would_not_stay_on_their_line_are_refused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(file(), "[MAIN]\nDir=/old\n");
        QVERIFY(!Profile::WritePrivateProfileString(section, key, value, file()));
        QCOMPARE(readBytes(file()), QByteArray("[MAIN]\nDir=/old\n"));
    }

    void the_replaced_file_keeps_its_permissions()
    {
        writeBytes(file(), "[MAIN]\nTab=1\n");
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(file(), mode));
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                   file()));
        const auto ownerGroupOther = QFileDevice::Permissions(0x7077); // leaves out the current user's mirror
        QCOMPARE(QFileInfo(file()).permissions() & ownerGroupOther, mode & ownerGroupOther);
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QStringLiteral("2"));
    }

    void a_symbolic_link_stays_a_link_to_the_updated_file()
    {
        const QString target = m_dir->filePath(QStringLiteral("real.ini"));
        writeBytes(target, "[MAIN]\nTab=1\n");
        QVERIFY(QFile::link(target, file()));
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                   file()));
        QVERIFY(QFileInfo(file()).isSymLink());
        QCOMPARE(readBytes(target), QByteArray("[MAIN]\nTab=2\n"));
        QFile::remove(target);
    }

    void a_path_that_cannot_hold_the_file_fails_and_changes_nothing()
    {
        // A folder in the file's place.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kovra2.ini")));
        QVERIFY(!Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                    file()));
        QVERIFY(QFileInfo(file()).isDir());
        QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("kovra2.ini")));
        // A folder that is not there.
        QVERIFY(!Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                    m_dir->filePath(QStringLiteral("gone/kovra2.ini"))));
    }

    // The folder is made read-only by a read-only bind mount in a private
    // mount namespace, which holds for root too (CI runs as root).
    void a_read_only_folder_fails_and_changes_nothing()
    {
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/profile_write_tool");
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("kovra2.ini"));
        writeBytes(ini, "[MAIN]\nTab=1\n");
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0) {
            // Without namespaces a folder's mode still stops a user other than root.
            if (geteuid() == 0)
                QSKIP("private mount namespaces are not allowed here, and root writes into read-only folders");
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            const bool written = Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"),
                                                                    QStringLiteral("2"), ini);
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QVERIFY(!written);
            QCOMPARE(readBytes(ini), QByteArray("[MAIN]\nTab=1\n"));
            return;
        }
        const QString script = QStringLiteral(
            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 3\n"
            "touch \"$1/probe\" 2>/dev/null && exit 4\n"
            "shift; exec \"$@\"");
        QProcess run;
        run.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                   folder.path(), tool, ini, QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2")});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1); // refused: 3 or 4 would mean the folder was not read-only
        QCOMPARE(readBytes(ini), QByteArray("[MAIN]\nTab=1\n"));
        QCOMPARE(leftovers(folder.path(), QStringLiteral("kovra2.ini")), QStringList());
    }

    // Two programs closing at the same moment, each writing its own keys:
    // every key of both ends up in the file.
    void two_writers_at_once_keep_every_key_data()
    {
        QTest::addColumn<bool>("onePass");
        QTest::newRow("one write per key") << false;
        QTest::newRow("all keys in one pass") << true;
    }

    void two_writers_at_once_keep_every_key()
    {
        QFETCH(bool, onePass);
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/profile_write_tool");
        const auto argsFor = [&](const QString &prefix) {
            QStringList args = {file(), QStringLiteral("MAIN")};
            if (!onePass)
                args << QStringLiteral("--each");
            for (int i = 1; i <= 11; ++i)
                args << prefix + QString::number(i) << QStringLiteral("value of ") + prefix + QString::number(i);
            return args;
        };
        for (int round = 0; round < 20; ++round) {
            QFile::remove(file());
            QProcess a;
            QProcess b;
            a.start(tool, argsFor(QStringLiteral("A")));
            b.start(tool, argsFor(QStringLiteral("B")));
            QVERIFY(a.waitForFinished(60000));
            QVERIFY(b.waitForFinished(60000));
            QCOMPARE(a.exitCode(), 0);
            QCOMPARE(b.exitCode(), 0);
            QStringList missing;
            for (const QString &prefix : {QStringLiteral("A"), QStringLiteral("B")})
                for (int i = 1; i <= 11; ++i)
                    if (valueOf(file(), prefix + QString::number(i)) != QStringLiteral("value of ") + prefix + QString::number(i))
                        missing << prefix + QString::number(i);
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("round %1 lost %2").arg(round).arg(missing.join(u' '))));
            QCOMPARE(leftovers(m_dir->path(), QStringLiteral("kovra2.ini")), QStringList());
        }
    }

    void keys_written_in_one_pass_are_appended_in_order_and_refused_ones_left_out()
    {
        writeBytes(file(), "[MAIN]\nTab=1\n");
        QVERIFY(!Profile::WritePrivateProfileStrings(QStringLiteral("MAIN"),
                                                     {{QStringLiteral("Drive"), QStringLiteral("/")},
                                                      {QStringLiteral("Dir"), QStringLiteral("/a\nTab=8")},
                                                      {QStringLiteral("Tab"), QStringLiteral("3")},
                                                      {QStringLiteral("Front"), QStringLiteral("1")}},
                                                     file()));
        QCOMPARE(readBytes(file()), QByteArray("[MAIN]\nTab=3\nDrive=/\nFront=1\n"));
        // Nothing to change is a success that leaves the file as it is.
        const QDateTime before = QFileInfo(file()).lastModified();
        QVERIFY(Profile::WritePrivateProfileStrings(QStringLiteral("MAIN"), {{QStringLiteral("Tab"), QStringLiteral("3")}},
                                                    file()));
        QCOMPARE(QFileInfo(file()).lastModified(), before);
    }

    // What a killed write leaves beside the file, and only that, goes at the next start.
    void files_left_by_killed_writes_are_removed_when_older_than_the_start()
    {
        writeBytes(file(), "[MAIN]\nTab=1\n");
        const QDateTime start = QDateTime::currentDateTime();
        const auto make = [&](const QString &name, const QDateTime &stamp) {
            const QString path = m_dir->filePath(name);
            writeBytes(path, "[MAIN]\nTa");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        };
        make(QStringLiteral("kovra2.ini.aB3dE9"), start.addSecs(-60));
        make(QStringLiteral("kovra2.ini.Zz0000"), start.addDays(-3));
        make(QStringLiteral("kovra2.ini.Qw8rTy"), start.addSecs(5));   // a write of a copy started later
        make(QStringLiteral("kovra2.ini.old"), start.addDays(-3));     // not a name the writer uses
        make(QStringLiteral("kovra2.ini.a-b_cd"), start.addDays(-3));
        make(QStringLiteral("other.ini.aB3dE9"), start.addDays(-3));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("kovra2.ini")), m_dir->filePath(QStringLiteral("kovra2.ini.LnK123"))));

        // While another writer holds the lock, nothing is touched.
        {
            QLockFile held(file() + QStringLiteral(".lock"));
            QVERIFY(held.tryLock(0));
            QCOMPARE(Profile::RemoveStaleWrites(file(), start), 0);
        }
        QCOMPARE(Profile::RemoveStaleWrites(file(), start), 2);
        QStringList left = leftovers(m_dir->path(), QStringLiteral("kovra2.ini"));
        left.sort();
        QCOMPARE(left, (QStringList{"kovra2.ini.LnK123", "kovra2.ini.Qw8rTy", "kovra2.ini.a-b_cd", "kovra2.ini.old",
                                    "other.ini.aB3dE9"}));
        QCOMPARE(readBytes(file()), QByteArray("[MAIN]\nTab=1\n"));
        for (const QString &name : std::as_const(left))
            QFile::remove(m_dir->filePath(name));
    }

    // A lock file that names no holder (a writer killed between making and
    // filling it, a stray file, another format) is stale: the write takes it
    // over at once instead of waiting and dropping the keys.
    void a_lock_that_names_no_holder_is_taken_over_at_once_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\xff\x00\x13 not a lock\n");
        QTest::newRow("a pid of nothing") << QByteArray("0\nkovra2\nhost\n");
        QTest::newRow("a pid alone") << QByteArray("4242");
        QTest::newRow("another format") << QByteArray("{\"pid\": 4242, \"host\": \"x\"}\n");
    }

    void a_lock_that_names_no_holder_is_taken_over_at_once()
    {
        QFETCH(QByteArray, lock);
        writeBytes(file(), "[MAIN]\nTab=1\n");
        writeBytes(file() + QStringLiteral(".lock"), lock);
        QElapsedTimer took;
        took.start();
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                   file()));
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(readBytes(file()), QByteArray("[MAIN]\nTab=2\n"));
        QCOMPARE(Profile::LastWriteError(), QString());
        QCOMPARE(leftovers(m_dir->path(), QStringLiteral("kovra2.ini")), QStringList());
    }

    // A live holder keeps its lock: the write gives up, says why, and changes nothing.
    void a_lock_held_by_a_live_writer_is_kept_and_the_failure_named()
    {
        writeBytes(file(), "[MAIN]\nTab=1\n");
        QLockFile held(file() + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        QVERIFY(!Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                    file()));
        QVERIFY(held.isLocked());
        QCOMPARE(readBytes(file()), QByteArray("[MAIN]\nTab=1\n"));
        QCOMPARE(Profile::LastWriteError(),
                 QStringLiteral("another program holds its lock file %1.lock").arg(file()));
        held.unlock();
        QVERIFY(Profile::WritePrivateProfileString(QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2"),
                                                   file()));
        QCOMPARE(Profile::LastWriteError(), QString());
    }

    // A file-size limit makes every write past it fail, as a full disk does.
    void a_write_that_runs_out_of_space_leaves_the_old_file_whole()
    {
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/profile_write_tool");
        QVERIFY(QFileInfo(tool).isExecutable());
        QByteArray old = "[MAIN]\nTab=1\n";
        for (int i = 0; i < 4000; ++i)
            old += "Note" + QByteArray::number(i) + "=kept as it was\n";
        QVERIFY(old.size() > 64 * 1024);
        writeBytes(file(), old);

        QProcess run;
        run.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""), tool, file(),
                   QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2")});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
        QCOMPARE(readBytes(file()), old);
        QCOMPARE(leftovers(m_dir->path(), QStringLiteral("kovra2.ini")), QStringList());

        // Without the limit the same write goes through.
        run.start(tool, {file(), QStringLiteral("MAIN"), QStringLiteral("Tab"), QStringLiteral("2")});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(valueOf(file(), QStringLiteral("Tab")), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(PrivateProfileTest)
#include "tst_PrivateProfile.moc"
