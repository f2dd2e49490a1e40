#include "CoverSet.h"
#include "App.h"
#include "AsOrdinaryUser.h"
#include "CheckBox.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "ProcessRun.h"
#include "ImageControl.h"
#include "RecordingMsgBox.h"
#include "SSTab.h"
#include "SettingsControls.h"
#include "SettingsFile.h"
#include "Volumes.h"
#include "frmcovercreator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QStringList BoxKeys = {"Front", "Inside", "Back", "DVD", "Mini", "PSP", "DS", "SLIM"};

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// "1-on 2xoff ... print:on", to compare the print boxes at a glance.
QString boxes(const frmcovercreator &w)
{
    QString s;
    for (int i = 1; i <= 8; ++i)
        s += QStringLiteral("%1%2%3 ").arg(i).arg(w.Check(i)->Value() ? QLatin1Char('x') : QLatin1Char('-'))
                 .arg(w.Check(i)->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    return s + (w.cmdPrint()->isEnabled() ? QStringLiteral("print:on") : QStringLiteral("print:off"));
}

QString nothingChosen()
{
    return QStringLiteral("1-on 2-on 3-on 4-on 5-on 6-on 7-on 8-on print:off");
}

QString onlyTicked(int k)
{
    QString s;
    for (int i = 1; i <= 8; ++i)
        s += i == k ? QStringLiteral("%1xon ").arg(i) : QStringLiteral("%1-off ").arg(i);
    return s + QStringLiteral("print:on");
}

// One of the states the user can reach by clicking.
bool isReachableState(const frmcovercreator &w)
{
    const QString now = boxes(w);
    if (now == nothingChosen())
        return true;
    for (int k = 4; k <= 8; ++k)
        if (now == onlyTicked(k))
            return true;
    bool anyJewel = false;
    for (int i = 1; i <= 3; ++i)
        anyJewel |= w.Check(i)->Value() == 1;
    if (!anyJewel || !w.cmdPrint()->isEnabled())
        return false;
    for (int i = 1; i <= 8; ++i) {
        const bool jewel = i <= 3;
        if (w.Check(i)->isEnabled() != jewel || (!jewel && w.Check(i)->Value()))
            return false;
    }
    return true;
}

} // namespace

class SettingsFileTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_app;  // the application folder of one run
    QString m_drive;                       // the drive holding it
    QString m_subfolder;                   // a folder to browse to, with a blank and a non-ASCII letter
    std::unique_ptr<RecordingMsgBox> m_messages;
    int m_ended = 0;

    QString ini() const { return SettingsFile::FilePath(); }

    std::unique_ptr<frmcovercreator> start()
    {
        MainWindowHooks hooks;
        hooks.readSettings = [](frmcovercreator &w) { SettingsFile::readini(settingsControls(w)); };
        hooks.writeSettings = [](frmcovercreator &w) { SettingsFile::writeini(settingsControls(w)); };
        hooks.endApplication = [this] { ++m_ended; };
        auto w = std::make_unique<frmcovercreator>(hooks);
        w->Form_Load();
        return w;
    }

    // A file that names the drive and a folder that exist, plus the given lines.
    QByteArray validFile(const QByteArray &more, const QByteArray &tab = "0") const
    {
        return "[MAIN]\nDrive=" + m_drive.toUtf8() + "\nDir=" + m_subfolder.toUtf8() + "\nTab=" + tab + "\n" + more;
    }

    void expectFallback(const frmcovercreator &w)
    {
        QCOMPARE(w.drvSelect()->Drive(), m_drive);
        QCOMPARE(w.dirSelect()->Path(), App::Path());
        QCOMPARE(w.SSTab1()->Tab(), 0);
    }

private slots:
    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        QVERIFY(m_app->isValid());
        App::setPath(m_app->path());
        m_drive = Volumes::containing(m_app->path(), Volumes::list()).mountPoint;
        m_subfolder = m_app->filePath(QStringLiteral("covers/J\u00FCrgen's discs"));
        QVERIFY(QDir().mkpath(m_subfolder));
        m_messages = std::make_unique<RecordingMsgBox>();
        m_ended = 0;
    }

    void cleanup()
    {
        QCOMPARE(m_messages->shown.size(), 0); // settings talk to the user only when they are lost
        m_messages.reset();
        App::setPath(QString());
        m_app.reset();
    }

    void the_settings_file_sits_in_the_application_folder()
    {
        QCOMPARE(ini(), m_app->path() + QStringLiteral("/kovra2.ini"));
    }

    void the_tab_is_restored_from_its_exact_text_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("tab");
        QTest::newRow("8 is the scan tab") << QByteArray("8") << 8;
        QTest::newRow("3") << QByteArray("3") << 3;
        QTest::newRow("9 is out of range") << QByteArray("9") << 0;
        QTest::newRow("leading zero") << QByteArray("08") << 0;
        QTest::newRow("leading blank") << QByteArray(" 8") << 0;
        QTest::newRow("trailing blank") << QByteArray("8 ") << 0;
        QTest::newRow("word") << QByteArray("Scan") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("negative") << QByteArray("-1") << 0;
    }

    void the_tab_is_restored_from_its_exact_text()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, tab);
        writeBytes(ini(), validFile("", value));
        auto w = start();
        QCOMPARE(w->SSTab1()->Tab(), tab);
        QCOMPARE(w->dirSelect()->Path(), m_subfolder);
    }

    void a_box_is_ticked_only_by_exactly_1_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("ticked");
        QTest::newRow("front 1") << "Front" << QByteArray("1") << 1;
        QTest::newRow("mini 1 ticks the mini cd box") << "Mini" << QByteArray("1") << 5;
        QTest::newRow("slim 1") << "SLIM" << QByteArray("1") << 8;
        QTest::newRow("key in lower case") << "back" << QByteArray("1") << 3;
        QTest::newRow("2") << "Front" << QByteArray("2") << 0;
        QTest::newRow("trailing blank") << "DVD" << QByteArray("1 ") << 0;
        QTest::newRow("leading blank") << "DVD" << QByteArray(" 1") << 0;
        QTest::newRow("leading zero") << "PSP" << QByteArray("01") << 0;
        QTest::newRow("empty") << "DS" << QByteArray("") << 0;
        QTest::newRow("caption instead of key") << "Mini CD" << QByteArray("1") << 0;
    }

    void a_box_is_ticked_only_by_exactly_1()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(int, ticked);
        writeBytes(ini(), validFile(key.toUtf8() + "=" + value + "\n"));
        auto w = start();
        QCOMPARE(boxes(*w), ticked ? (ticked <= 3 ? QStringLiteral("1%1on 2%2on 3%3on 4-off 5-off 6-off 7-off 8-off print:on")
                                                        .arg(ticked == 1 ? 'x' : '-')
                                                        .arg(ticked == 2 ? 'x' : '-')
                                                        .arg(ticked == 3 ? 'x' : '-')
                                                  : onlyTicked(ticked))
                                   : nothingChosen());
    }

    void front_and_slim_in_the_file_start_with_only_slim_ticked()
    {
        writeBytes(ini(), validFile("Front=1\nInside=0\nBack=0\nDVD=0\nMini=0\nPSP=0\nDS=0\nSLIM=1\n"));
        auto w = start();
        QCOMPARE(boxes(*w), onlyTicked(8));
        QCOMPARE(w->dirSelect()->Path(), m_subfolder);
    }

    // The program never writes these; a hand edit may. Whatever the rules make
    // of them, the window must end in a state the user can work from.
    void every_hand_edited_combination_of_ticks_ends_in_a_state_the_user_can_reach()
    {
        for (int mask = 0; mask < 256; ++mask) {
            QByteArray lines;
            for (int i = 0; i < 8; ++i)
                lines += BoxKeys[i].toUtf8() + "=" + ((mask >> i) & 1 ? "1" : "0") + "\n";
            writeBytes(ini(), validFile(lines));
            frmcovercreator w;
            SettingsFile::readini(settingsControls(w));
            QVERIFY2(isReachableState(w), qPrintable(QStringLiteral("file %1: %2").arg(mask, 2, 16).arg(boxes(w))));
        }
    }

    void hand_edited_ticks_keep_what_the_rules_leave_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("front, back and dvd: the rules tick nothing") << QByteArray("Front=1\nBack=1\nDVD=1\n")
                                                                     << nothingChosen();
        QTest::newRow("dvd and mini: the rules tick nothing") << QByteArray("DVD=1\nMini=1\n") << nothingChosen();
        QTest::newRow("inside and back stay together")
            << QByteArray("Inside=1\nBack=1\n") << QStringLiteral("1-on 2xon 3xon 4-off 5-off 6-off 7-off 8-off print:on");
    }

    void hand_edited_ticks_keep_what_the_rules_leave()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, expected);
        writeBytes(ini(), validFile(lines));
        auto w = start();
        QCOMPARE(boxes(*w), expected);
    }

    void the_drive_and_folder_are_restored_and_the_folder_stays_in_Text1_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank, quote and non-ascii letter") << QStringLiteral("J\u00FCrgen's discs");
        QTest::newRow("leading and trailing blanks") << QStringLiteral("  padded  ");
        QTest::newRow("tab") << QStringLiteral("a\tb");
        QTest::newRow("profile punctuation") << QStringLiteral("[x]=y;z");
    }

    void the_drive_and_folder_are_restored_and_the_folder_stays_in_Text1()
    {
        QFETCH(QString, name);
        m_subfolder = m_app->filePath(name);
        QVERIFY(QDir().mkpath(m_subfolder));
        {
            auto w = start();
            QVERIFY(w->dirSelect()->setPath(m_subfolder));
            w->SSTab1()->setTab(5);
            w->close();
        }
        auto w = start();
        QCOMPARE(w->drvSelect()->Drive(), m_drive);
        QCOMPARE(w->dirSelect()->Path(), m_subfolder);
        QCOMPARE(w->SSTab1()->Tab(), 5);
        QCOMPARE(w->Text1()->text(), m_subfolder);
    }

    void a_drive_or_folder_that_is_not_there_falls_back_to_the_application_folder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("slim");
        // Filled in per run: @DRIVE@ the application folder's drive, @DIR@ an existing folder, @APP@ the application folder.
        const QByteArray drive = "@DRIVE@";
        const QByteArray folder = "@DIR@";
        const QByteArray boxes = "Tab=3\nFront=0\nSLIM=1\n";
        QTest::newRow("drive not mounted") << "[MAIN]\nDrive=/no/such/drive\nDir=" + folder + "\n" + boxes << 1;
        QTest::newRow("drive that is a folder, not a mount")
            << "[MAIN]\nDrive=" + folder + "\nDir=" + folder + "\n" + boxes << 1;
        QTest::newRow("drive with a trailing blank") << "[MAIN]\nDrive=" + drive + " \nDir=" + folder + "\n" + boxes << 1;
        QTest::newRow("folder deleted") << "[MAIN]\nDrive=" + drive + "\nDir=" + folder + "/gone\n" + boxes << 1;
        QTest::newRow("folder that is a file")
            << "[MAIN]\nDrive=" + drive + "\nDir=@APP@/plain.txt\n" + boxes << 1;
        QTest::newRow("folder of 2500 characters")
            << "[MAIN]\nDrive=" + drive + "\nDir=/" + QByteArray(2499, 'd') + "\n" + boxes << 1;
        QTest::newRow("no drive or folder") << "[MAIN]\n" + boxes << 1;
        QTest::newRow("no MAIN section") << "[Other]\nDrive=" + drive + "\nDir=" + folder + "\n" + boxes << 0;
        QTest::newRow("empty file") << QByteArray("") << 0;
        QTest::newRow("no file") << QByteArray() << 0;
        QByteArray garbage(64 * 1024, '\0');
        QRandomGenerator random(11);
        for (char &c : garbage)
            c = char(random.bounded(256));
        QTest::newRow("binary garbage") << garbage << 0;
        QTest::newRow("a jewel case is cleared by the fallback")
            << QByteArray("[MAIN]\nDrive=/no/such/drive\nTab=2\nFront=1\nBack=1\n") << 0;
    }

    void a_drive_or_folder_that_is_not_there_falls_back_to_the_application_folder()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, slim);
        writeBytes(m_app->filePath(QStringLiteral("plain.txt")), "not a folder");
        content.replace("@DRIVE@", m_drive.toUtf8()).replace("@DIR@", m_subfolder.toUtf8()).replace("@APP@", m_app->path().toUtf8());
        if (!content.isNull())
            writeBytes(ini(), content);
        auto w = start();
        expectFallback(*w);
        QCOMPARE(boxes(*w), slim ? onlyTicked(8) : nothingChosen());
    }

    void a_long_value_is_cut_to_1999_characters()
    {
        const QByteArray longDir = "/" + QByteArray(2600, 'd');
        writeBytes(ini(), "[MAIN]\nDrive=" + m_drive.toUtf8() + "\nDir=" + longDir + "\n");
        auto w = start();
        QCOMPARE(w->Text1()->text(), QString::fromLatin1(longDir.left(1999)));
        expectFallback(*w);
    }

    void huge_lines_duplicates_and_crlf_still_restore_the_first_values()
    {
        QByteArray content = "; " + QByteArray(3 * 1024 * 1024, 'x') + "\r\n";
        content += "[Main]\r\nDrive=" + m_drive.toUtf8() + "\r\nDir=" + m_subfolder.toUtf8() + "\r\n";
        content += "Tab=6\r\nTAB=2\r\nPSP=1\r\nJunk=" + QByteArray(2 * 1024 * 1024, 'j') + "\r\n";
        content += "[MAIN]\r\nTab=1\r\nDir=/\r\n";
        writeBytes(ini(), content);
        auto w = start();
        QCOMPARE(w->SSTab1()->Tab(), 6);
        QCOMPARE(boxes(*w), onlyTicked(6));
        QCOMPARE(w->dirSelect()->Path(), m_subfolder);
    }

    void closing_writes_a_new_file_with_the_keys_in_order()
    {
        auto w = start();
        w->close();
        QCOMPARE(m_ended, 1);
        const QByteArray expected = "[MAIN]\nDrive=" + m_drive.toUtf8() + "\nDir=" + App::Path().toUtf8()
                                    + "\nTab=0\nFront=0\nInside=0\nBack=0\nDVD=0\nMini=0\nPSP=0\nDS=0\nSLIM=0\n";
        QCOMPARE(readBytes(ini()), expected);
    }

    void restarting_restores_tab_ticks_drive_and_folder_with_empty_slots()
    {
        {
            auto w = start();
            w->SSTab1()->setTab(2);
            w->coverSet().setPicture(CoverKind::Back, Picture::fromImage(QImage(40, 30, QImage::Format_RGB32)));
            w->Check(1)->click();
            w->Check(3)->click();
            QVERIFY(w->dirSelect()->setPath(m_subfolder));
            w->close();
        }
        writeBytes(m_subfolder + QStringLiteral("/cover.jpg"), "not looked at");
        auto w = start();
        QCOMPARE(w->SSTab1()->Tab(), 2);
        QCOMPARE(boxes(*w), QStringLiteral("1xon 2-on 3xon 4-off 5-off 6-off 7-off 8-off print:on"));
        QCOMPARE(w->drvSelect()->Drive(), m_drive);
        QCOMPARE(w->dirSelect()->Path(), m_subfolder);
        // The folder came back through the browser's chain: the files are that folder's.
        QCOMPARE(w->fileSelect()->Path(), m_subfolder);
        QCOMPARE(w->fileSelect()->ListCount(), 1);
        QCOMPARE(w->fileSelect()->List(0), QStringLiteral("cover.jpg"));
        for (CoverKind kind : CoverCatalogue::kinds())
            QVERIFY(w->slotFor(kind)->picture().isNull());

        // A standalone choice and the Scan tab come back too.
        w->Check(1)->click();
        w->Check(3)->click();
        w->Check(7)->click();
        w->SSTab1()->setTab(8);
        w->close();
        auto again = start();
        QCOMPARE(again->SSTab1()->Tab(), 8);
        QCOMPARE(boxes(*again), onlyTicked(7));
    }

    void closing_keeps_the_other_lines_of_the_file()
    {
        writeBytes(ini(), "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[MAIN]\r\nTab=4\r\nColour=blue\r\n");
        auto w = start();
        w->close();
        const QByteArray after = readBytes(ini());
        // The appended keys end in CRLF like the file's own lines: no lone LF anywhere.
        const QByteArray expected = "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[MAIN]\r\nTab=0\r\nColour=blue\r\n"
                                    "Drive=" + m_drive.toUtf8() + "\r\nDir=" + App::Path().toUtf8()
                                    + "\r\nFront=0\r\nInside=0\r\nBack=0\r\nDVD=0\r\nMini=0\r\nPSP=0\r\nDS=0\r\nSLIM=0\r\n";
        QCOMPARE(after, expected);
        QCOMPARE(after.count('\n'), after.count("\r\n"));
    }

    // A write killed half-way leaves its file aside; the next start removes it.
    void a_file_left_by_a_killed_write_is_removed_at_the_next_start()
    {
        writeBytes(ini(), validFile(""));
        const QString aside = ini() + QStringLiteral(".k9Xw2Q");
        writeBytes(aside, "[MAIN]\nDri");
        {
            QFile f(aside);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
        }
        auto w = start();
        QVERIFY(!QFileInfo::exists(aside));
        QCOMPARE(w->dirSelect()->Path(), m_subfolder);
        QCOMPARE(QDir(m_app->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kovra2.ini")});
    }

    // The settings are lost for good then: the user is told once, as the program closes.
    void a_settings_file_that_cannot_be_written_is_left_and_the_user_told()
    {
        QVERIFY(QDir(m_app->path()).mkdir(QStringLiteral("kovra2.ini")));
        auto w = start();
        expectFallback(*w);
        QCOMPARE(m_messages->shown.size(), 0); // nothing said at the start
        w->close();
        QCOMPARE(m_ended, 1);
        QVERIFY(QFileInfo(ini()).isDir());
        QCOMPARE(QDir(m_app->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(m_messages->shown.size(), 1);
        QVERIFY2(m_messages->shown[0].text.startsWith(QStringLiteral("Kovra 2 could not save its settings: ")
                                                      + ini()),
                 qPrintable(m_messages->shown[0].text));
        m_messages->shown.clear();
    }

    // A folder named with a line break would otherwise write lines of its own into the file.
    void a_folder_name_with_a_line_break_is_not_written_into_the_file()
    {
        const QString odd = m_app->filePath(QStringLiteral("odd\nTab=8"));
        if (!QDir().mkpath(odd))
            QSKIP("this file system refuses line breaks in names");
        writeBytes(ini(), validFile(""));
        auto w = start();
        QVERIFY(w->dirSelect()->setPath(odd));
        w->SSTab1()->setTab(1);
        w->close();
        const QByteArray written = readBytes(ini());
        QVERIFY2(!written.contains("\nTab=8"), written.constData());
        auto again = start();
        QCOMPARE(again->SSTab1()->Tab(), 1);
        QCOMPARE(again->dirSelect()->Path(), m_subfolder); // the old folder stays the remembered one
    }

    // A copy in a folder the user cannot write (an installed one) has no
    // pictures of the user's beside it: with no folder in the settings it
    // opens in the user's pictures folder. The copy really runs as a user
    // other than the folder's owner.
    void an_installed_copy_opens_in_the_users_pictures_folder_data()
    {
        QTest::addColumn<QString>("configHome");   // relative to home; empty: unset
        QTest::addColumn<QByteArray>("userDirs");  // user-dirs.dirs; null: none
        QTest::addColumn<QStringList>("folders");  // made in home
        QTest::addColumn<bool>("portable");        // the user owns the program's folder
        QTest::addColumn<QString>("expected");     // relative to home; @APP@ the program's folder

        QTest::newRow("the folder user-dirs names")
            << QString() << QByteArray("# written by a desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                       "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n")
            << QStringList{"Fotos", "Pictures"} << false << "Fotos";
        QTest::newRow("user-dirs under XDG_CONFIG_HOME")
            << "cfg" << QByteArray("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n") << QStringList{"Bilder", "Pictures"}
            << false << "Bilder";
        QTest::newRow("~/Pictures without user-dirs")
            << QString() << QByteArray() << QStringList{"Pictures"} << false << "Pictures";
        QTest::newRow("~/Pictures when the named folder is gone")
            << QString() << QByteArray("XDG_PICTURES_DIR=\"$HOME/Gone\"\n") << QStringList{"Pictures"} << false
            << "Pictures";
        QTest::newRow("home when there is no pictures folder")
            << QString() << QByteArray() << QStringList{} << false << "";
        QTest::newRow("a portable copy keeps its own folder")
            << QString() << QByteArray() << QStringList{"Pictures"} << true << "@APP@";
    }

    void an_installed_copy_opens_in_the_users_pictures_folder()
    {
        QFETCH(QString, configHome);
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, folders);
        QFETCH(bool, portable);
        QFETCH(QString, expected);
        if (AsOrdinaryUser::needed() && AsOrdinaryUser::setpriv().isEmpty())
            QSKIP("needs setpriv to run as an ordinary user");

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString installed = root.filePath(QStringLiteral("usr/lib/kovra2"));
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(installed));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::copy(qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/../tests/first_folder_tool"),
                            installed + QStringLiteral("/first_folder_tool")));
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(home + QLatin1Char('/') + folder));
        const QString config = home + QLatin1Char('/') + (configHome.isEmpty() ? QStringLiteral(".config") : configHome);
        if (!userDirs.isNull()) {
            QVERIFY(QDir().mkpath(config));
            writeBytes(config + QStringLiteral("/user-dirs.dirs"), userDirs);
        }
        QVERIFY(AsOrdinaryUser::openUpTo(installed, root.path()));
        QVERIFY(AsOrdinaryUser::openUpTo(home, root.path()));
        QVERIFY(AsOrdinaryUser::own(home));
        if (portable)
            QVERIFY(AsOrdinaryUser::own(installed));
        else if (!AsOrdinaryUser::needed())
            QVERIFY(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (configHome.isEmpty())
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        else
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        const auto [command, arguments] = AsOrdinaryUser::command(installed + QStringLiteral("/first_folder_tool"), {});
        const ProcessRun r = ProcessRun::of(command, arguments, env);
        QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString want = expected == QLatin1String("@APP@") ? installed
                                                               : QDir::cleanPath(home + QLatin1Char('/') + expected);
        QCOMPARE(r.out.trimmed(), want);
    }
};

QTEST_MAIN(SettingsFileTest)
#include "tst_SettingsFile.moc"
