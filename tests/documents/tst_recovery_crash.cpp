#include "CoverSetFile.h"
#include "DocumentWindow.h"

#include <QDeadlineTimer>
#include <QProcess>

// The program itself, killed with unsaved work, then started again.
class RecoveryCrashTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void work_killed_unsaved_comes_back_whole_at_the_next_start();
};

void RecoveryCrashTest::work_killed_unsaved_comes_back_whole_at_the_next_start()
{
    DocumentWindow d;
    const CoverSetContents set = d.wholeSet();
    const QString setFile = d.path(QStringLiteral("covers.kovra"));
    QVERIFY(CoverSetFile::write(setFile, set).ok());
    // The unsaved change: a picture for the tab the set opens at.
    const QString picture = d.picture(QStringLiteral("new dvd.jpg"), {120, 80}, "jpg", 99);

    // The program in a folder of its own, so that its kovra2.ini is the test's.
    const QString appDir = d.path(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(appDir));
    QVERIFY(QFile::copy(qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/kovra2"), appDir + QStringLiteral("/kovra2")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), d.path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), d.path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), d.path(QStringLiteral("state")));
    env.remove(QStringLiteral("CUPS_SERVER"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(appDir + QStringLiteral("/kovra2"), {setFile, picture});
    QVERIFY(program.waitForStarted());
    const QString copy = d.path(QStringLiteral("state/kovra2/recovery/%1.kovra").arg(program.processId()));

    // The splash, then at most the recovery delay after the change.
    const QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(copy) && !deadline.hasExpired() && program.state() == QProcess::Running)
        QTest::qWait(100);
    QVERIFY2(QFileInfo::exists(copy), "no recovery copy was written");
    program.kill(); // SIGKILL: nothing is tidied up
    QVERIFY(program.waitForFinished());
    QVERIFY(QFileInfo::exists(copy));

    d.boxes.answers = {MsgBox::Yes};
    d.make();
    QCOMPARE(d.boxes.shown.size(), 1);
    QCOMPARE(d.boxes.shown[0].text, QStringLiteral("Kovra 2 closed before your covers were saved. Open them again?"));

    CoverSetContents want = set;
    want.covers[QStringLiteral("DVD")].picture.bytes = readBytes(picture);
    want.covers[QStringLiteral("DVD")].picture.format = "jpeg";
    const CoverSetContents got = d.set().contents();
    QCOMPARE(got.covers.keys(), want.covers.keys());
    for (auto it = want.covers.cbegin(); it != want.covers.cend(); ++it) {
        const CoverSetEntry &g = got.covers.value(it.key());
        QVERIFY2(g.picture.bytes == it->picture.bytes, qPrintable(it.key()));
        QCOMPARE(g.fit, it->fit);
        QCOMPARE(QFileInfo(g.picture.originalName).fileName(), QFileInfo(it.key() == QLatin1String("DVD") ? picture : it->picture.originalName).fileName());
    }
    QCOMPARE(got.ticked, want.ticked);
    QCOMPARE(got.active, want.active);
    QCOMPARE(d.set().fileName(), setFile);
    QVERIFY(d.set().isModified());
    QCOMPARE(d.window->windowTitle(), QStringLiteral("*covers.kovra - Kovra 2"));
    QVERIFY(!QFileInfo::exists(copy)); // now this run's own copy
}

QTEST_MAIN(RecoveryCrashTest)
#include "tst_recovery_crash.moc"
