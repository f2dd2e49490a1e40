#include "CheckBox.h"
#include "MsgBox.h"
#include "Screen.h"
#include "Twips.h"
#include "AsOrdinaryUser.h"
#include "ProcessRun.h"
#include "Volumes.h"

#include <unistd.h>

#include <QApplication>
#include <QGroupBox>
#include <QStyleOptionButton>
#include <QMessageBox>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

class RuntimeCoreTest : public QObject
{
    Q_OBJECT
private slots:
    void paper_lengths_convert_exactly_data();
    void paper_lengths_convert_exactly();
    void screen_layout_uses_fifteen_twips_per_pixel();

    void code_change_raises_click_once_also_when_disabled();
    void setting_the_same_value_raises_nothing();
    void a_click_handler_may_write_other_boxes_inside_it();
    void the_check_square_fits_the_box_data();
    void the_check_square_fits_the_box();

    void message_box_answers_data();
    void message_box_answers();

    void hourglass_is_set_and_restored();

    void drives_are_the_filesystems_a_user_browses();
    void the_drive_list_shows_what_a_file_manager_shows_data();
    void the_drive_list_shows_what_a_file_manager_shows();
    void a_mount_the_user_cannot_open_is_no_drive();
    void the_drive_of_a_path_is_its_deepest_mount();
    void the_root_folder_is_always_a_drive_data();
    void the_root_folder_is_always_a_drive();
};

void RuntimeCoreTest::paper_lengths_convert_exactly_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("device");
    QTest::newRow("one inch at 600 dpi") << 1440.0 << 600.0 << 600.0;
    QTest::newRow("fraction kept, not rounded") << 15652.8 << 1200.0 << 13044.0;
    QTest::newRow("DS height at 300 dpi") << 6580.8 << 300.0 << 1371.0;
    QTest::newRow("PDF points") << 6840.0 << 72.0 << 342.0;
}

void RuntimeCoreTest::paper_lengths_convert_exactly()
{
    QFETCH(double, twips);
    QFETCH(double, dpi);
    QFETCH(double, device);
    QCOMPARE(Twips::toDevice(twips, dpi), device);
}

void RuntimeCoreTest::screen_layout_uses_fifteen_twips_per_pixel()
{
    QCOMPARE(Twips::rect(4560, 840, 5775, 4845), QRect(304, 56, 385, 323));
    QCOMPARE(Twips::size(10500, 7140), QSize(700, 476));
    QCOMPARE(Twips::toMillimetres(1440), 25.4);
}

void RuntimeCoreTest::code_change_raises_click_once_also_when_disabled()
{
    CheckBox box(QStringLiteral("Front"));
    int clicks = 0;
    connect(&box, &CheckBox::Click, &box, [&] { ++clicks; });
    box.setValue(1);
    QCOMPARE(clicks, 1);
    box.setEnabled(false);
    box.setValue(0);
    QCOMPARE(clicks, 2);
    QCOMPARE(box.Value(), 0);
}

void RuntimeCoreTest::setting_the_same_value_raises_nothing()
{
    CheckBox box(QStringLiteral("Front"));
    int clicks = 0;
    connect(&box, &CheckBox::Click, &box, [&] { ++clicks; });
    box.setValue(0);
    box.setValue(1);
    box.setValue(1);
    QCOMPARE(clicks, 1);
}

void RuntimeCoreTest::a_click_handler_may_write_other_boxes_inside_it()
{
    CheckBox a(QStringLiteral("a")), b(QStringLiteral("b"));
    QStringList trace;
    connect(&a, &CheckBox::Click, &a, [&] {
        trace << QStringLiteral("a begins");
        b.setValue(0);
        trace << QStringLiteral("a ends");
    });
    connect(&b, &CheckBox::Click, &b, [&] { trace << QStringLiteral("b"); });
    b.setValue(1);
    trace.clear();
    a.setValue(1);
    QCOMPARE(trace, (QStringList{"a begins", "b", "a ends"}));
}

void RuntimeCoreTest::the_check_square_fits_the_box_data()
{
    QTest::addColumn<int>("heightTwips");
    QTest::newRow("DS and SLIM, 195 twips") << 195;
    QTest::newRow("Mini and PSP, 255 twips") << 255;
    QTest::newRow("the jewel-case boxes, 295 twips") << 295;
}

// The square is drawn whole, top and bottom edge, however short the box is
// placed; where the style's own square fits, it keeps its size.
void RuntimeCoreTest::the_check_square_fits_the_box()
{
    QFETCH(int, heightTwips);
    QGroupBox frame;
    frame.setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }")); // as in the main window
    frame.resize(200, 100);
    auto *box = new CheckBox(QStringLiteral("DS"), &frame);
    box->setGeometry(Twips::rect(0, 0, 735, heightTwips));
    frame.show();
    const QImage image = box->grab().toImage();
    QCOMPARE(image.height(), Twips::rect(0, 0, 735, heightTwips).height());

    // Rows where the square's edge runs across: a run of 8 or more pixels
    // unlike the background, near the left end.
    const int background = qGray(box->palette().color(QPalette::Window).rgb());
    QList<int> edges;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < std::min(20, image.width()); ++x) {
            run = std::abs(qGray(image.pixel(x, y)) - background) > 12 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= 8)
            edges.append(y);
    }
    QVERIFY2(edges.size() >= 2, qPrintable(QStringLiteral("edge rows: %1").arg(edges.size())));
    const int side = edges.last() - edges.first() + 1;
    QStyleOptionButton option;
    option.initFrom(box);
    const int styleSide = QApplication::style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, nullptr);
    QCOMPARE(side, std::min(styleSide, image.height()));
}

void RuntimeCoreTest::message_box_answers_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 to close the box
    QTest::addColumn<int>("result");
    QTest::newRow("OK pressed") << int(MsgBox::OKCancel) << int(QMessageBox::Ok) << int(MsgBox::OK);
    QTest::newRow("Cancel pressed") << int(MsgBox::OKCancel) << int(QMessageBox::Cancel) << int(MsgBox::Cancel);
    QTest::newRow("closing counts as Cancel") << int(MsgBox::OKCancel | MsgBox::Question) << 0 << int(MsgBox::Cancel);
    QTest::newRow("Yes of Yes/No") << int(MsgBox::YesNo) << int(QMessageBox::Yes) << int(MsgBox::Yes);
    QTest::newRow("critical OK only") << int(MsgBox::Critical) << int(QMessageBox::Ok) << int(MsgBox::OK);
}

void RuntimeCoreTest::message_box_answers()
{
    QFETCH(int, flags);
    QFETCH(int, press);
    QFETCH(int, result);
    QTimer::singleShot(50, qApp, [press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            box->reject();
    });
    QCOMPARE(MsgBox::show(nullptr, QStringLiteral("text"), flags, QStringLiteral("title")), result);
}

void RuntimeCoreTest::hourglass_is_set_and_restored()
{
    Screen::setMousePointer(Screen::Hourglass);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen::setMousePointer(Screen::Hourglass);
    Screen::setMousePointer(Screen::Default);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
}

static const QByteArray MountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
    "25 24 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "26 22 0:5 / /dev rw - devtmpfs udev rw\n"
    "27 22 0:24 / /run rw - tmpfs tmpfs rw\n"
    "28 27 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "29 27 8:33 / /run/media/ann/USB\\040STICK rw - vfat /dev/sdc1 rw\n"
    "30 22 8:2 / /home rw shared:2 - ext4 /dev/sda2 rw\n"
    "31 22 8:17 / /media/ann/Backup rw - ext4 /dev/sdb1 rw\n"
    "32 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "33 22 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
    "34 22 0:51 / /tmp rw - tmpfs tmpfs rw\n"
    "35 22 8:18 / /media/ann/Backup rw - ext4 /dev/sdb2 rw\n"
    "malformed line\n";

void RuntimeCoreTest::drives_are_the_filesystems_a_user_browses()
{
    const QList<Volume> volumes = Volumes::parseMountInfo(MountInfo, QStringLiteral("/home/ann"));
    QStringList points;
    for (const Volume &v : volumes)
        points << v.mountPoint;
    QCOMPARE(points, (QStringList{"/", "/run/media/ann/USB STICK", "/home", "/media/ann/Backup", "/mnt/share"}));
    QCOMPARE(volumes[1].fsType, QStringLiteral("vfat"));
    QCOMPARE(volumes[4].device, QStringLiteral("server:/export"));
    // A later mount on the same point is the one a user sees.
    QCOMPARE(volumes[3].device, QStringLiteral("/dev/sdb2"));
}

// A file manager's places, not the system's plumbing: each row is one mount
// beside the root, shown or not.
void RuntimeCoreTest::the_drive_list_shows_what_a_file_manager_shows_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("shown");
    const QByteArray me = QByteArray::number(::getuid());
    const QByteArray other = QByteArray::number(::getuid() + 1);
    QTest::newRow("/dev/shm") << QByteArray("26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw") << false;
    QTest::newRow("/run tmpfs") << QByteArray("27 22 0:25 / /run rw - tmpfs tmpfs rw,mode=755") << false;
    QTest::newRow("/run/lock") << QByteArray("28 27 0:26 / /run/lock rw - tmpfs tmpfs rw") << false;
    QTest::newRow("/tmp tmpfs") << QByteArray("34 22 0:51 / /tmp rw - tmpfs tmpfs rw") << false;
    QTest::newRow("/boot") << QByteArray("40 22 8:3 / /boot rw - ext4 /dev/sda3 rw") << false;
    QTest::newRow("/boot/efi") << QByteArray("41 40 8:4 / /boot/efi rw - vfat /dev/sda4 rw") << false;
    QTest::newRow("/var") << QByteArray("42 22 8:5 / /var rw - xfs /dev/sda5 rw") << false;
    QTest::newRow("a container's layer") << QByteArray("43 42 0:60 / /var/lib/docker/overlay2/ab/merged rw - overlay overlay rw") << false;
    QTest::newRow("a bound file") << QByteArray("44 22 8:1 /etc/hosts /etc/hosts rw - ext4 /dev/sda1 rw") << false;
    QTest::newRow("an ISO image") << QByteArray("45 22 7:1 / /media/ann/DISC ro - iso9660 /dev/loop1 ro") << true;
    QTest::newRow("squashfs under /media") << QByteArray("46 22 7:2 / /media/ann/app ro - squashfs /dev/loop2 ro") << false;
    QTest::newRow("/mnt itself") << QByteArray("47 22 8:6 / /mnt rw - ext4 /dev/sda6 rw") << true;
    QTest::newRow("the home's filesystem") << QByteArray("48 22 8:7 / /home rw - ext4 /dev/sda7 rw") << true;
    QTest::newRow("the home itself") << QByteArray("49 22 8:7 / /home/ann rw - ext4 /dev/sda7 rw") << true;
    QTest::newRow("another user's home") << QByteArray("50 22 8:8 / /home/bob rw - ext4 /dev/sda8 rw") << false;
    QTest::newRow("sshfs inside the home") << QByteArray("51 22 0:70 / /home/ann/server rw - fuse.sshfs host:/ rw,user_id=" + me + ",group_id=0") << true;
    QTest::newRow("FUSE mount the user made elsewhere") << QByteArray("52 22 0:71 / /srv/cloud rw - fuse.rclone cloud: rw,user_id=" + me + ",group_id=0") << true;
    QTest::newRow("another user's FUSE mount") << QByteArray("53 22 0:72 / /srv/theirs rw - fuse.rclone cloud: rw,user_id=" + other + ",group_id=0") << false;
    QTest::newRow("the desktop's own FUSE mount") << QByteArray("54 22 0:73 / /home/ann/.gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=" + me) << false;
}

void RuntimeCoreTest::the_drive_list_shows_what_a_file_manager_shows()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, shown);
    const QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + line + "\n";
    QStringList points;
    for (const Volume &v : Volumes::parseMountInfo(table, QStringLiteral("/home/ann")))
        points << v.mountPoint;
    QCOMPARE(points.size(), shown ? 2 : 1);
    QCOMPARE(points.front(), QStringLiteral("/"));
}

// In a mount namespace of the test's own, with fresh filesystems over
// /media: another user's 0700 volume is left out of an ordinary user's list.
void RuntimeCoreTest::a_mount_the_user_cannot_open_is_no_drive()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (::geteuid() != 0 || unshare.isEmpty() || AsOrdinaryUser::setpriv().isEmpty())
        QSKIP("needs root, unshare and setpriv for a private mount namespace");
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/volumes_tool");
    const auto [asUser, arguments] = AsOrdinaryUser::command(tool, {});
    const QString script = QStringLiteral(
        "mount --make-rprivate / && mount -t tmpfs -o mode=755 kovra-media /media && "
        "mkdir /media/open /media/closed && "
        "mount -t tmpfs -o mode=755 stick /media/open && mount -t tmpfs -o mode=700 theirs /media/closed && "
        "exec \"$0\" \"$@\"");
    const ProcessRun r = ProcessRun::of(unshare, QStringList{QStringLiteral("-m"), QStringLiteral("sh"),
                                                             QStringLiteral("-c"), script, asUser} + arguments,
                                        QProcessEnvironment::systemEnvironment());
    if (r.status != 0 && r.out.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private mount namespace here: ") + r.err));
    const QStringList points = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(points.contains(QStringLiteral("/media/open")), qPrintable(r.out + r.err));
    QVERIFY2(!points.contains(QStringLiteral("/media/closed")), qPrintable(r.out));
    QVERIFY2(!points.contains(QStringLiteral("/dev/shm")), qPrintable(r.out));
    QCOMPARE(points.front(), QStringLiteral("/"));
}

void RuntimeCoreTest::the_drive_of_a_path_is_its_deepest_mount()
{
    const QList<Volume> volumes = Volumes::parseMountInfo(MountInfo, QStringLiteral("/home/ann"));
    QCOMPARE(Volumes::containing(QStringLiteral("/home/ann/Pictures"), volumes).mountPoint, QStringLiteral("/home"));
    QCOMPARE(Volumes::containing(QStringLiteral("/homework"), volumes).mountPoint, QStringLiteral("/"));
    QCOMPARE(Volumes::containing(QStringLiteral("/media/ann/Backup"), volumes).mountPoint, QStringLiteral("/media/ann/Backup"));
}

// A chroot or a minimal container may show no filesystem at "/", or one
// of a kind that is otherwise left out; the root folder is still browsable.
void RuntimeCoreTest::the_root_folder_is_always_a_drive_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("points");
    QTest::addColumn<QString>("rootType");
    QTest::newRow("no mount at the root (chroot)")
        << QByteArray("30 22 8:2 / /home rw - ext4 /dev/sda2 rw\n34 22 0:51 / /tmp rw - tmpfs tmpfs rw\n")
        << QStringList{"/", "/home"} << "";
    QTest::newRow("only pseudo filesystems")
        << QByteArray("23 22 0:21 / /proc rw - proc proc rw\n24 22 0:22 / /sys rw - sysfs sysfs rw\n")
        << QStringList{"/"} << "";
    QTest::newRow("empty table") << QByteArray() << QStringList{"/"} << "";
    QTest::newRow("root on a ram filesystem") << QByteArray("1 0 0:1 / / rw - ramfs rootfs rw\n")
                                              << QStringList{"/"} << "ramfs";
    QTest::newRow("root listed later") << QByteArray("30 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                                                     "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n")
                                       << QStringList{"/home", "/"} << "ext4";
}

void RuntimeCoreTest::the_root_folder_is_always_a_drive()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, points);
    QFETCH(QString, rootType);
    const QList<Volume> volumes = Volumes::parseMountInfo(table, QStringLiteral("/home/ann"));
    QStringList got;
    for (const Volume &v : volumes)
        got << v.mountPoint;
    QCOMPARE(got, points);
    QCOMPARE(volumes[points.indexOf(QStringLiteral("/"))].fsType, rootType);
    QCOMPARE(Volumes::containing(QStringLiteral("/srv/covers"), volumes).mountPoint, QStringLiteral("/"));
}

QTEST_MAIN(RuntimeCoreTest)
#include "tst_runtime_core.moc"
