#include "CoverSetFile.h"
#include "CoverSetSamples.h"
#include "KillSets.h"

#include <QDir>
#include <QTest>

// Runs inside scripts/with-small-disks.sh, which mounts a 64 KiB file system
// and a read-only one privately for this program alone.
class CoverSetDisksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("KOVRA_FULL_DISK") || qEnvironmentVariableIsEmpty("KOVRA_READONLY_FOLDER"))
            QSKIP("no private small file systems here (unprivileged mount namespaces are not allowed)");
    }

    void a_save_that_does_not_fit_keeps_the_old_set_and_says_why()
    {
        const QString path = QDir(qEnvironmentVariable("KOVRA_FULL_DISK")).filePath(QStringLiteral("set.kovra"));
        CoverSetContents small;
        small.covers.insert(QStringLiteral("Front"),
                            CoverSetEntry{CoverSetSamples::picture("png", 1, QStringLiteral("f.png")), {}, {}});
        QVERIFY(CoverSetFile::write(path, small).ok());

        const CoverSetFile::Saved saved = CoverSetFile::write(path, KillSets::set(1));
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.contains(QStringLiteral("No space left"), Qt::CaseInsensitive), qPrintable(saved.error));
        const CoverSetFile::Opened old = CoverSetFile::read(path);
        QVERIFY2(old.ok(), qPrintable(old.error));
        QCOMPARE(old.contents.covers.keys(), small.covers.keys());
        QCOMPARE(old.contents.covers.value(QStringLiteral("Front")).picture.bytes,
                 small.covers.value(QStringLiteral("Front")).picture.bytes);
        // Nothing but the old file is left on the disk.
        QCOMPARE(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.kovra")});
    }

    void a_save_into_a_read_only_folder_says_why()
    {
        const QString path = QDir(qEnvironmentVariable("KOVRA_READONLY_FOLDER")).filePath(QStringLiteral("set.kovra"));
        const CoverSetFile::Saved saved = CoverSetFile::write(path, CoverSetSamples::fullSet());
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.contains(QStringLiteral("read-only"), Qt::CaseInsensitive), qPrintable(saved.error));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(CoverSetDisksTest)
#include "tst_coverset_disks.moc"
