#include "CoverSetFile.h"
#include "KillSets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

// A save killed at any moment leaves the old set or the new one, never a
// file that is neither.
class CoverSetKillTest : public QObject
{
    Q_OBJECT

private slots:
    void a_save_killed_at_any_moment_leaves_the_old_set_or_the_new_one()
    {
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/coverset_save_tool");
        QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("killed.kovra"));
        const CoverSetContents sets[2] = {KillSets::set(0), KillSets::set(1)};
        QVERIFY(CoverSetFile::write(path, sets[0]).ok());

        QRandomGenerator random(19);
        int seen[2] = {0, 0};
        for (int round = 0; round < 100; ++round) {
            QProcess process;
            process.start(tool, {path});
            QVERIFY(process.waitForReadyRead(10000));
            QThread::usleep(random.bounded(60000));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);

            const CoverSetFile::Opened opened = CoverSetFile::read(path);
            QVERIFY2(opened.ok() && opened.skipped.isEmpty(),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(opened.error)));
            const int which = opened.contents.extra.value(QStringLiteral("which")).toInt(-1);
            QVERIFY2(which == 0 || which == 1, qPrintable(QString::number(round)));
            const CoverSetContents &want = sets[which];
            QCOMPARE(opened.contents.covers.keys(), want.covers.keys());
            for (auto it = want.covers.cbegin(); it != want.covers.cend(); ++it)
                QVERIFY(opened.contents.covers.value(it.key()).picture.bytes == it->picture.bytes);
            QCOMPARE(opened.contents.ticked, want.ticked);
            ++seen[which];
        }
        // Both sets turned up, so the kills did land between and during saves.
        QVERIFY2(seen[0] > 0 && seen[1] > 0, qPrintable(QStringLiteral("%1 / %2").arg(seen[0]).arg(seen[1])));
    }
};

QTEST_GUILESS_MAIN(CoverSetKillTest)
#include "tst_coverset_kill.moc"
