#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ProcessRun.h"

#include <zlib.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// A 2 x 2 BMP, written by hand: a picture --print takes, without Qt's writers.
void writeBmp(const QString &path)
{
    QByteArray b("BM");
    const auto le32 = [&b](quint32 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff)); };
    const auto le16 = [&b](quint16 v) { b.append(char(v & 0xff)); b.append(char(v >> 8)); };
    le32(54 + 16); le32(0); le32(54);
    le32(40); le32(2); le32(2); le16(1); le16(24); le32(0); le32(16); le32(2835); le32(2835); le32(0); le32(0);
    for (int row = 0; row < 2; ++row)
        b.append(QByteArray("\x20\x40\xc0\x20\x40\xc0\0\0", 8)); // two pixels and the row's padding
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(b);
}

// What is at a name, without following a link.
struct Node
{
    mode_t type = 0; // 0: nothing
    dev_t device = 0;
    QByteArray linkTarget;
    QByteArray content;
};

Node nodeAt(const QString &path)
{
    Node n;
    struct stat st{};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return n;
    n.type = st.st_mode & S_IFMT;
    n.device = S_ISCHR(st.st_mode) ? st.st_rdev : 0;
    if (S_ISLNK(st.st_mode)) {
        char buffer[4096];
        const ssize_t length = ::readlink(name.constData(), buffer, sizeof buffer);
        n.linkTarget = QByteArray(buffer, length > 0 ? int(length) : 0);
    } else if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            n.content = f.readAll();
    }
    return n;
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
    void a_pdf_never_replaces_what_is_not_a_plain_file_data();
    void a_pdf_never_replaces_what_is_not_a_plain_file();
    void a_damaged_picture_is_one_line_on_stderr_data();
    void a_damaged_picture_is_one_line_on_stderr();
    void a_name_that_is_not_utf8_is_refused_data();
    void a_name_that_is_not_utf8_is_refused();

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
    QTest::newRow("two cover sets to print") << QStringList{"--print", "a.kovra", "b.kovra"} << 2 << ""
                                             << "kovra2: --print takes one cover set, not 2 files ('a.kovra', 'b.kovra').";
    QTest::newRow("missing value") << QStringList{"-platform"} << 2 << ""
                                   << "kovra2: Missing value after '-platform'.";
    // The window's stored choices are overridden only with values that make sense.
    QTest::newRow("a fit mode it does not know") << QStringList{"--print", "--fit", "front=squash", "--front", "f.jpg"} << 2 << ""
        << "kovra2: '--fit' takes KIND=stretch, fit or fill (KIND one of front, inside, back, dvd, mini, psp, ds, slim), not 'front=squash'.";
    QTest::newRow("a fit mode for no cover") << QStringList{"--print", "--fit", "cover=fill", "--front", "f.jpg"} << 2 << ""
        << "kovra2: '--fit' takes KIND=stretch, fit or fill (KIND one of front, inside, back, dvd, mini, psp, ds, slim), not 'cover=fill'.";
    QTest::newRow("marks and no marks") << QStringList{"--print", "--cut-marks", "--no-cut-marks", "--front", "f.jpg"} << 2 << ""
        << "kovra2: '--cut-marks' and '--no-cut-marks' cannot be used together.";
    QTest::newRow("no copies") << QStringList{"--print", "--copies", "0", "--front", "f.jpg"} << 2 << ""
        << "kovra2: '--copies' takes a number from 1 to 99, not '0'.";
    QTest::newRow("--force without --print") << QStringList{"--force"} << 2 << "" << "kovra2: '--force' is used with --print.";
    QTest::newRow("an option with a line break in its name") << QStringList{"--a\nb"} << 2 << ""
                                                             << "kovra2: Unknown option '--a\\x0Ab'.";
    // Printing opens no window: Qt's options would only make its own Qt abort.
    QTest::newRow("a Qt option with --print")
        << QStringList{"--print", "--front", "front.jpg", "-platform", "xcb"} << 2 << ""
        << "kovra2: Unknown option '-platform'.";
    QTest::newRow("a Qt option with its value joined, with --print")
        << QStringList{"--style=fusion", "--print", "--front", "front.jpg"} << 2 << ""
        << "kovra2: Unknown option '--style'.";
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

void CommandLineTest::a_pdf_never_replaces_what_is_not_a_plain_file_data()
{
    QTest::addColumn<QString>("before"); // what the name holds before the run
    QTest::addColumn<bool>("nobody");    // run as the unprivileged user (when the test runs as root)
    QTest::addColumn<QString>("refusal"); // how the one line names it; empty: the PDF is written

    for (const bool nobody : {false, true}) {
        const QString who = nobody ? QStringLiteral(" (nobody)") : QStringLiteral(" (the user)");
        QTest::newRow(qPrintable("a regular file is replaced" + who)) << "file" << nobody << "";
        QTest::newRow(qPrintable("a new file" + who)) << "none" << nobody << "";
        QTest::newRow(qPrintable("a FIFO" + who)) << "fifo" << nobody << "a pipe (FIFO)";
        QTest::newRow(qPrintable("a character device" + who)) << "device" << nobody << "a device";
        QTest::newRow(qPrintable("a link to a file" + who)) << "link" << nobody << "a symbolic link";
        QTest::newRow(qPrintable("a dangling link" + who)) << "dangling" << nobody << "a symbolic link";
        QTest::newRow(qPrintable("a folder" + who)) << "folder" << nobody << "a folder";
    }
}

void CommandLineTest::a_pdf_never_replaces_what_is_not_a_plain_file()
{
    QFETCH(QString, before);
    QFETCH(bool, nobody);
    QFETCH(QString, refusal);
    const bool root = ::geteuid() == 0;
    if (nobody && !root)
        QSKIP("running as another user needs root");
    if (before == QLatin1String("device") && !root)
        QSKIP("making a device node needs root");

    QTemporaryDir dir(m_dir.filePath(QStringLiteral("pdf-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("front.bmp"));
    writeBmp(picture);
    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/covers.pdf");
    const QString victim = folder + QStringLiteral("/victim.txt");
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("the user's own words\n");
    v.close();

    const QByteArray name = QFile::encodeName(target);
    if (before == QLatin1String("file")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older file");
    } else if (before == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    } else if (before == QLatin1String("device")) {
        // A node of its own that acts as the null device; the system's is never touched.
        QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else if (before == QLatin1String("link")) {
        QCOMPARE(::symlink("victim.txt", name.constData()), 0);
    } else if (before == QLatin1String("dangling")) {
        QCOMPARE(::symlink("made-by-the-link.txt", name.constData()), 0);
    } else if (before == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    }
    const Node was = nodeAt(target);

    QString command = program();
    QStringList arguments{QStringLiteral("--print"), QStringLiteral("--pdf"), target, QStringLiteral("--front"),
                          picture};
    QString home = m_home;
    if (nobody) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("needs setpriv to run as an ordinary user");
        home = dir.filePath(QStringLiteral("nobody"));
        QVERIFY(QDir().mkpath(home));
        for (const QString &path : {dir.path(), folder, home, victim})
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        if (before == QLatin1String("file"))
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        QVERIFY(QFile::setPermissions(picture, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), command} + arguments;
        command = setpriv;
    }
    const Run r = run(command, arguments, console(home));

    const Node now = nodeAt(target);
    if (refusal.isEmpty()) {
        // The test's picture is a few pixels: named as soft, printed all the same.
        QCOMPARE(r.err, QStringLiteral("kovra2: The Front cover prints at 0 dpi: it will look soft.\n"));
        QCOMPARE(r.status, 0);
        QCOMPARE(now.type, mode_t(S_IFREG));
        QVERIFY(now.content.startsWith("%PDF-"));
    } else {
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("kovra2: %1 is %2, not a regular file, and is left as it is.\n")
                            .arg(target, refusal));
        QCOMPARE(r.status, 1);
        QCOMPARE(now.type, was.type);
        QCOMPARE(now.device, was.device);
        QCOMPARE(now.linkTarget, was.linkTarget);
    }
    // Nothing written through a link, nothing left aside.
    QCOMPARE(nodeAt(victim).content, QByteArray("the user's own words\n"));
    QStringList expected{QStringLiteral("victim.txt")};
    if (now.type)
        expected.append(QStringLiteral("covers.pdf"));
    expected.sort();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name), expected);
}

void CommandLineTest::a_damaged_picture_is_one_line_on_stderr_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    // A PNG whose compressed data ends a third of the way down.
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray c;
        const auto be32 = [&c](quint32 v) { for (int i = 3; i >= 0; --i) c.append(char((v >> (8 * i)) & 0xff)); };
        be32(quint32(data.size()));
        c += type + data;
        const QByteArray both = type + data;
        be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(both.constData()), uInt(both.size()))));
        return c;
    };
    QByteArray raw;
    for (int y = 0; y < 64; ++y)
        raw += '\0' + QByteArray(64 * 3, char(y * 3));
    QByteArray header;
    for (quint32 v : {64u, 64u})
        for (int i = 3; i >= 0; --i)
            header.append(char((v >> (8 * i)) & 0xff));
    header += QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
                           + chunk("IDAT", qCompress(raw.left(raw.size() / 3)).mid(4)) + chunk("IEND", {});
    QTest::newRow("a PNG short of its rows") << png << "short.png";

    // A TIFF cut off after its first kilobytes.
    QImage image(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);
    QVERIFY(writer.write(image));
    QTest::newRow("a TIFF cut off") << tiff.left(3000) << "cut.tif";
}

// The libraries' own complaints stay out of the one line scripts read.
void CommandLineTest::a_damaged_picture_is_one_line_on_stderr()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("damaged-XXXXXX")));
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const Run r = run(program(), {QStringLiteral("--print"), QStringLiteral("--pdf"), dir.filePath(QStringLiteral("o.pdf")),
                                  QStringLiteral("--front"), f.fileName()},
                      console(m_home));
    QCOMPARE(r.out, QString());
    // A picture is checked by its header and read when it is drawn: one
    // damaged past its header fails its page instead. Either way, one line.
    const QString refused = QStringLiteral("kovra2: the Front picture %1 is refused: damaged or cut off.\n").arg(f.fileName());
    const QString notWritten =
        QStringLiteral("kovra2: the covers could not be written to %1.\n").arg(dir.filePath(QStringLiteral("o.pdf")));
    QVERIFY2(r.err == refused || r.err == notWritten, qPrintable(r.err));
    QCOMPARE(r.status, 1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.pdf"))));
}

void CommandLineTest::a_name_that_is_not_utf8_is_refused_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("a picture") << "--front";
    QTest::newRow("the PDF") << "--pdf";
}

// The bytes \xE9 (Latin-1's e acute) are no UTF-8: decoded, they would name another file.
void CommandLineTest::a_name_that_is_not_utf8_is_refused()
{
    QFETCH(QString, option);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("utf8-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("front.bmp"));
    writeBmp(picture);
    // Through the shell: QProcess would hand the program UTF-8 only.
    const QString odd = QStringLiteral("\"$(printf 'caf\\351')\"");
    const QString script = option == QLatin1String("--pdf")
                               ? QStringLiteral("cd \"$1\" && exec \"$0\" --print --pdf %1.pdf --front \"$2\"").arg(odd)
                               : QStringLiteral("cd \"$1\" && exec \"$0\" --print --pdf out.pdf --front %1.bmp").arg(odd);
    const Run r = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program(), dir.path(), picture},
                      console(m_home));
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("kovra2: the file name caf\\xE9.%1 given to %2 is not valid UTF-8: rename the "
                                   "file in UTF-8.\n")
                        .arg(option == QLatin1String("--pdf") ? "pdf" : "bmp", option));
    QCOMPARE(r.status, 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("front.bmp")});
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
