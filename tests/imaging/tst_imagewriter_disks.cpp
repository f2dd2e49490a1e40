#include "PictureBox.h"
#include "cGdiPlus.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

// Runs inside scripts/with-small-disks.sh, which mounts a 64 KiB file system
// and a read-only one privately for this program alone.
class ImageWriterDisksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void a_full_disk_or_read_only_folder_fails_and_leaves_nothing_data();
    void a_full_disk_or_read_only_folder_fails_and_leaves_nothing();

private:
    PictureBox m_picture;
};

void ImageWriterDisksTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("KOVRA_FULL_DISK") || qEnvironmentVariableIsEmpty("KOVRA_READONLY_FOLDER"))
        QSKIP("no private small file systems here (unprivileged mount namespaces are not allowed)");
    // Noise does not compress: every format needs far more than the disk holds.
    QImage noise(400, 300, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    m_picture.setPicture(Picture::fromImage(noise));
}

void ImageWriterDisksTest::a_full_disk_or_read_only_folder_fails_and_leaves_nothing_data()
{
    QTest::addColumn<QString>("folderVariable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("full disk, png") << "KOVRA_FULL_DISK" << "cover.png" << 7;
    QTest::newRow("full disk, jpeg") << "KOVRA_FULL_DISK" << "cover.jpg" << 7;
    QTest::newRow("full disk, gif") << "KOVRA_FULL_DISK" << "cover.gif" << 7;
    QTest::newRow("full disk, bmp") << "KOVRA_FULL_DISK" << "cover.bmp" << 7;
    QTest::newRow("read-only folder") << "KOVRA_READONLY_FOLDER" << "cover.png" << 12;
}

void ImageWriterDisksTest::a_full_disk_or_read_only_folder_fails_and_leaves_nothing()
{
    QFETCH(QString, folderVariable);
    QFETCH(QString, name);
    QFETCH(int, status);
    const QDir folder(qEnvironmentVariable(folderVariable.toLatin1().constData()));
    cGdiPlus gdip;
    QSignalSpy errors(&gdip, &cGdiPlus::Error);
    QVERIFY(!gdip.PictureBoxToFile(m_picture, folder.filePath(name), 85));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), status);
    // Neither the file nor a half-written temporary one stays behind.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

QTEST_MAIN(ImageWriterDisksTest)
#include "tst_imagewriter_disks.moc"
