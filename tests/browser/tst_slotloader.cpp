#include "CoverSet.h"
#include "FileListBox.h"
#include "ImageControl.h"
#include "PictureFiles.h"
#include "PictureLoader.h"
#include "SSTab.h"
#include "Screen.h"
#include "SlotLoader.h"
#include "SlotLoads.h"
#include "DirListBox.h"
#include "frmcovercreator.h"

#include <QElapsedTimer>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A run-length BMP whose header claims `width` x `height` and whose data is
// nothing but its end: a few bytes that cost a whole decode.
QByteArray rleBomb(int width, int height)
{
    QByteArray b("BM");
    const auto le = [&b](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint32 offBits = 14 + 40 + 8;
    le(offBits + 2, 4);
    le(0, 4);
    le(offBits, 4);
    le(40, 4);
    le(quint32(width), 4);
    le(quint32(height), 4);
    le(1, 2);
    le(8, 2);
    le(1, 4); // run-length, 8 bits
    le(2, 4);
    le(2835, 4);
    le(2835, 4);
    le(2, 4);
    le(0, 4);
    b.append(QByteArray("\0\0\0\0\xff\xff\xff\0", 8));
    b.append(QByteArray("\0\1", 2)); // end of bitmap
    return b;
}

// A loader that holds its file until the test lets it go, or until the load
// is stopped: a slow disk or a large picture, on cue.
struct Gate
{
    QSemaphore open;
    QSemaphore returned;
    std::atomic<int> calls{0};

    SlotLoader::Loader loader(const QString &slowName)
    {
        return [this, slowName](const QString &file, const QSize &cover, PictureCodec::Refusal *why,
                                const std::atomic<bool> *stop) {
            ++calls;
            if (file.endsWith(slowName)) {
                while (!open.tryAcquire(1, 5))
                    if (stop && stop->load())
                        break;
            }
            Picture picture = LoadPicture(file, cover, why);
            if (file.endsWith(slowName))
                returned.release();
            return picture;
        };
    }
};

} // namespace

class SlotLoaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void the_window_answers_while_a_picture_loads_data();
    void the_window_answers_while_a_picture_loads();
    void a_later_load_wins_and_the_earlier_never_lands();
    void cancel_is_offered_after_a_second_and_leaves_the_slot_as_it_was();
    void closing_the_window_during_a_load_abandons_it();

private:
    QString put(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;
};

void SlotLoaderTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void SlotLoaderTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    MainWindowHooks hooks;
    hooks.endApplication = [] {};
    m_window = std::make_unique<frmcovercreator>(hooks);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->SSTab1()->setTab(0);
}

void SlotLoaderTest::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

QString SlotLoaderTest::put(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    PictureFiles::write(path, bytes);
    return path;
}

void SlotLoaderTest::the_window_answers_while_a_picture_loads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said"); // empty: the picture goes in
    QTest::newRow("progressive JPEG of 500 scans")
        << PictureFiles::manyScanJpeg(1600, 1200, 500)
        << QStringLiteral("\u201Cslow.jpg\u201D was not loaded: a progressive JPEG of more than 100 scans.");
    QTest::newRow("header claiming 12000 x 10000, then nothing")
        << PictureFiles::hugeJpegHeader(12000, 10000)
        << QStringLiteral("\u201Cslow.jpg\u201D was not loaded: damaged or cut off.");
    QTest::newRow("64-byte run-length BMP claiming 10000 x 12000")
        << rleBomb(10000, 12000) << QStringLiteral("\u201Cslow.jpg\u201D was not loaded: damaged or cut off.");
    // A picture that truly takes a while: decoded whole, while the window answers.
    QTest::newRow("12-megapixel PNG") << PictureFiles::png(4000, 3000) << QString();
}

// An event-loop probe: a timer that should tick every 10 ms, and the longest
// it went without ticking while the load ran.
void SlotLoaderTest::the_window_answers_while_a_picture_loads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    frmcovercreator &w = *m_window;
    put(QStringLiteral("slow.jpg"), bytes);
    QVERIFY(w.dirSelect()->setPath(m_dir->path()));
    QCOMPARE(w.fileSelect()->ListCount(), 1);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(10);
    connect(&probe, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start();
    w.fileSelect()->setListIndex(0); // the user's click
    QVERIFY(waitForLoads(w, 60000));
    QTest::qWait(30); // a tick or two after it ended
    probe.stop();
    QVERIFY2(longest < 100, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));

    ImageControl *slot = w.slotFor(CoverKind::Front);
    if (said.isEmpty()) {
        QVERIFY(!slot->picture().isNull());
    } else {
        QVERIFY(slot->picture().isNull());
        QCOMPARE(slot->notice(), said);
    }
    QVERIFY(w.Toolbar1()->isEnabled());
    QVERIFY(w.menuBar()->isEnabled());
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
}

void SlotLoaderTest::a_later_load_wins_and_the_earlier_never_lands()
{
    frmcovercreator &w = *m_window;
    const QString first = put(QStringLiteral("first.jpg"), PictureFiles::jpeg(64, 48));
    const QByteArray secondBytes = PictureFiles::jpeg(40, 30);
    const QString second = put(QStringLiteral("second.jpg"), secondBytes);
    Gate gate;
    w.slotLoader()->setLoader(gate.loader(QStringLiteral("first.jpg")));

    w.slotLoader()->load(first, CoverKind::Front);
    QTRY_COMPARE(gate.calls.load(), 1); // the first is being read
    w.slotLoader()->load(second, CoverKind::Front);
    QVERIFY(waitForLoads(w));
    QCOMPARE(w.slotFor(CoverKind::Front)->picture().encoded(), secondBytes);

    // The first ends only now, its picture whole: it must not land.
    gate.open.release();
    QVERIFY(gate.returned.tryAcquire(1, 10000));
    QTest::qWait(50);
    QCOMPARE(w.slotFor(CoverKind::Front)->picture().encoded(), secondBytes);
    QCOMPARE(w.coverSet().pictureName(CoverKind::Front), second);
    QCOMPARE(w.coverSet().undoStack()->count(), 1);
    QVERIFY(w.slotFor(CoverKind::Front)->notice().isEmpty());
    QVERIFY(w.Toolbar1()->isEnabled());
}

void SlotLoaderTest::cancel_is_offered_after_a_second_and_leaves_the_slot_as_it_was()
{
    frmcovercreator &w = *m_window;
    const QString slow = put(QStringLiteral("slow.jpg"), PictureFiles::jpeg(64, 48));
    Gate gate;
    w.slotLoader()->setLoader(gate.loader(QStringLiteral("slow.jpg")));
    QProgressDialog *progress = w.slotLoader()->progress();

    QElapsedTimer clock;
    clock.start();
    w.slotLoader()->load(slow, CoverKind::Back);
    QVERIFY(!progress->isVisible());
    QVERIFY(!w.Toolbar1()->isEnabled());
    QVERIFY(!w.menuBar()->isEnabled());
    QCOMPARE(Screen::MousePointer(), int(Screen::Hourglass));
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 5000);
    QVERIFY(clock.elapsed() >= SlotLoader::CancelAfterMs - 50);
    QVERIFY(!progress->isModal());
    QCOMPARE(progress->labelText(), QStringLiteral("Loading \u201Cslow.jpg\u201D..."));

    QPushButton *cancel = progress->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    QVERIFY(!w.slotLoader()->isLoading());
    QVERIFY(!progress->isVisible());
    QVERIFY(w.Toolbar1()->isEnabled());
    QVERIFY(w.menuBar()->isEnabled());
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
    // The stopped read ends on its own; nothing lands, nothing is said.
    QVERIFY(gate.returned.tryAcquire(1, 10000));
    QTest::qWait(50);
    QVERIFY(w.slotFor(CoverKind::Back)->picture().isNull());
    QVERIFY(w.slotFor(CoverKind::Back)->notice().isEmpty());
    QCOMPARE(w.coverSet().undoStack()->count(), 0);
}

void SlotLoaderTest::closing_the_window_during_a_load_abandons_it()
{
    frmcovercreator &w = *m_window;
    const QString slow = put(QStringLiteral("slow.jpg"), PictureFiles::jpeg(64, 48));
    Gate gate;
    w.slotLoader()->setLoader(gate.loader(QStringLiteral("slow.jpg")));
    w.slotLoader()->load(slow, CoverKind::Front);
    QTRY_COMPARE(gate.calls.load(), 1);
    w.close();
    QVERIFY(!w.slotLoader()->isLoading());
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
    QTest::qWait(50);
    QVERIFY(w.coverSet().picture(CoverKind::Front).isNull());
    // Gone while the worker still holds its file: the window waits for the
    // stopped read, and nothing is left to crash into.
    QElapsedTimer clock;
    clock.start();
    m_window.reset();
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(gate.returned.tryAcquire(1, 0));
}

QTEST_MAIN(SlotLoaderTest)
#include "tst_slotloader.moc"
