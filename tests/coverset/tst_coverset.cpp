#include "CoverSet.h"
#include "CoverSetCommands.h"
#include "PictureCodec.h"
#include "PictureFiles.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

namespace {

CoverSetPicture stored(const QByteArray &bytes, const QString &name)
{
    CoverSetPicture p;
    p.bytes = bytes;
    p.format = PictureCodec::formatOf(bytes);
    p.originalName = name;
    return p;
}

Picture decoded(const QByteArray &bytes)
{
    const PictureCodec::Decoded d = PictureCodec::decodeForScreen(bytes, QSize(64, 64));
    return Picture::fromEncoded(bytes, d.format, d.size, d.image);
}

QString key(CoverKind kind)
{
    return CoverCatalogue::info(kind).SettingsKey();
}

// A set as full as a file can make it: all eight kinds, each with a picture
// of another format and size, a fit mode and something of its own; ticks, an
// open tab, set-wide keys and a kind this version does not know.
CoverSetContents fullContents()
{
    const QByteArray files[] = {PictureFiles::jpeg(64, 48), PictureFiles::png(30, 40), PictureFiles::gif(50, 20),
                                PictureFiles::bmp(24, 24)};
    const char *fits[] = {"stretch", "fit", "fill"};
    CoverSetContents c;
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const int i = CoverCatalogue::index(kind);
        CoverSetEntry e;
        e.picture = stored(files[i % 4], QStringLiteral("/music/covers/%1 cover.img").arg(key(kind)));
        e.fit = QString::fromLatin1(fits[i % 3]);
        e.extra = QJsonObject{{QStringLiteral("turn"), 90 * i}, {QStringLiteral("later"), QJsonArray{i, "x"}}};
        c.covers.insert(key(kind), e);
    }
    CoverSetEntry future;
    future.fit = QStringLiteral("fill");
    future.extra = QJsonObject{{QStringLiteral("sleeve"), true}};
    c.covers.insert(QStringLiteral("LP"), future);
    c.ticked = {QStringLiteral("Front"), QStringLiteral("Back")};
    c.active = QStringLiteral("DVD");
    c.extra = QJsonObject{{QStringLiteral("spine"), QStringLiteral("up")}};
    return c;
}

void compareContents(const CoverSetContents &got, const CoverSetContents &want)
{
    QCOMPARE(got.version, want.version);
    QCOMPARE(got.covers.keys(), want.covers.keys());
    for (auto it = want.covers.cbegin(); it != want.covers.cend(); ++it) {
        const CoverSetEntry &g = got.covers.value(it.key());
        QCOMPARE(g.picture.bytes, it->picture.bytes);
        QCOMPARE(g.picture.format, it->picture.format);
        QCOMPARE(g.picture.originalName, it->picture.originalName);
        QCOMPARE(g.fit.isEmpty() ? QStringLiteral("stretch") : g.fit, it->fit.isEmpty() ? QStringLiteral("stretch") : it->fit);
        QCOMPARE(g.extra, it->extra);
    }
    QCOMPARE(got.ticked, want.ticked);
    QCOMPARE(got.active, want.active);
    QCOMPARE(got.extra, want.extra);
}

enum Change { PictureChange, FitChange, ExtraChange };

} // namespace

class CoverSetTest : public QObject
{
    Q_OBJECT
private slots:
    void contents_survive_a_round_trip_field_by_field();
    void a_picture_held_as_pixels_comes_out_as_png();
    void loading_takes_what_it_can_and_names_the_rest_data();
    void loading_takes_what_it_can_and_names_the_rest();
    void loading_nothing_usable_leaves_the_set_as_it_was();
    void signals_come_for_real_changes_only();
    void each_change_is_one_step_undone_and_redone_data();
    void each_change_is_one_step_undone_and_redone();
    void modified_follows_the_clean_point_and_the_ticks();
    void the_selection_is_the_ticked_covers_with_their_pictures_and_modes();
};

void CoverSetTest::contents_survive_a_round_trip_field_by_field()
{
    const CoverSetContents original = fullContents();
    CoverSet first;
    QStringList skipped;
    QVERIFY(first.loadContents(original, &skipped));
    QCOMPARE(skipped, QStringList());
    compareContents(first.contents(), original);

    // What the set holds, read back through its own getters.
    QCOMPARE(first.fitMode(CoverKind::Inside), FitMode::Fit);
    QCOMPARE(first.fitMode(CoverKind::Back), FitMode::Fill);
    QCOMPARE(first.picture(CoverKind::Inside).size(), QSize(30, 40));
    QCOMPARE(first.pictureName(CoverKind::DS), QStringLiteral("/music/covers/DS cover.img"));
    QCOMPARE(first.ticked(), (QList<CoverKind>{CoverKind::Front, CoverKind::Back}));
    QCOMPARE(first.activeKind(), std::optional<CoverKind>(CoverKind::DVD));
    QCOMPARE(first.extra(CoverKind::SLIM).value(QStringLiteral("turn")).toInt(), 630);
    QVERIFY(!first.isModified());

    // A second set made from the first one's contents holds the same.
    CoverSet second;
    QVERIFY(second.loadContents(first.contents()));
    compareContents(second.contents(), original);

    // The Scan tab open: no active kind, and it stays so.
    CoverSetContents scanOpen = original;
    scanOpen.active.clear();
    QVERIFY(second.loadContents(scanOpen));
    QCOMPARE(second.activeKind(), std::nullopt);
    QCOMPARE(second.contents().active, QString());
}

void CoverSetTest::a_picture_held_as_pixels_comes_out_as_png()
{
    QImage pasted(7, 5, QImage::Format_RGB32);
    pasted.fill(qRgb(10, 200, 30));
    pasted.setPixel(3, 2, qRgb(250, 0, 0));
    CoverSet set;
    set.setPicture(CoverKind::Mini, Picture::fromImage(pasted));
    const CoverSetPicture out = set.contents().covers.value(QStringLiteral("Mini")).picture;
    QCOMPARE(out.format, QByteArray("png"));
    QCOMPARE(out.originalName, QString());
    QCOMPARE(QImage::fromData(out.bytes).convertToFormat(QImage::Format_RGB32), pasted);
    // An empty slot stores nothing.
    QVERIFY(set.contents().covers.value(QStringLiteral("Front")).picture.isNull());
}

void CoverSetTest::loading_takes_what_it_can_and_names_the_rest_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said");
    QTest::newRow("a picture entry that is no picture") << "notapicture" << "the Inside picture";
    QTest::newRow("a picture cut off") << "truncated" << "the Inside picture";
    QTest::newRow("an unknown fit mode") << "fit" << "the fit mode of Inside";
    QTest::newRow("covers that do not print together") << "ticks" << "the ticks";
}

void CoverSetTest::loading_takes_what_it_can_and_names_the_rest()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    CoverSetContents c = fullContents();
    CoverSetEntry &inside = c.covers[QStringLiteral("Inside")];
    if (damage == QLatin1String("notapicture"))
        inside.picture.bytes = "this is a text file, not a picture";
    else if (damage == QLatin1String("truncated"))
        inside.picture.bytes = inside.picture.bytes.left(inside.picture.bytes.size() / 2);
    else if (damage == QLatin1String("fit"))
        inside.fit = QStringLiteral("squash");
    else
        c.ticked = {QStringLiteral("Front"), QStringLiteral("DVD")};

    CoverSet set;
    QStringList skipped;
    QVERIFY(set.loadContents(c, &skipped));
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first().startsWith(said), qPrintable(skipped.first()));
    // Everything else came in as the file holds it.
    QCOMPARE(set.picture(CoverKind::Front).encoded(), c.covers.value(QStringLiteral("Front")).picture.bytes);
    QCOMPARE(set.fitMode(CoverKind::Back), FitMode::Fill);
    QCOMPARE(set.activeKind(), std::optional<CoverKind>(CoverKind::DVD));
    if (damage == QLatin1String("ticks"))
        QCOMPARE(set.ticked(), QList<CoverKind>());
    if (damage == QLatin1String("fit"))
        QCOMPARE(set.fitMode(CoverKind::Inside), FitMode::Stretch);
    else if (damage != QLatin1String("ticks"))
        QVERIFY(set.picture(CoverKind::Inside).isNull());
}

void CoverSetTest::loading_nothing_usable_leaves_the_set_as_it_was()
{
    CoverSet set;
    const Picture mine = decoded(PictureFiles::png(9, 9));
    set.setPicture(CoverKind::Front, mine, QStringLiteral("mine.png"));
    set.setTicked(CoverKind::DVD, true);
    set.changeFitMode(CoverKind::Back, FitMode::Fit);

    CoverSetContents broken;
    for (const char *k : {"Front", "Back"}) {
        CoverSetEntry e;
        e.picture = stored("GIF89a but nothing after", QStringLiteral("x.gif"));
        broken.covers.insert(QString::fromLatin1(k), e);
    }
    broken.ticked = {QStringLiteral("Front")};
    QSignalSpy changed(&set, &CoverSet::changed);
    QStringList skipped;
    QVERIFY(!set.loadContents(broken, &skipped));
    QCOMPARE(skipped.size(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(set.picture(CoverKind::Front).encoded(), mine.encoded());
    QCOMPARE(set.ticked(), QList<CoverKind>{CoverKind::DVD});
    QCOMPARE(set.fitMode(CoverKind::Back), FitMode::Fit);
    QCOMPARE(set.undoStack()->count(), 1); // the user's own step is still there to undo
}

void CoverSetTest::signals_come_for_real_changes_only()
{
    CoverSet set;
    QSignalSpy pictures(&set, &CoverSet::pictureChanged);
    QSignalSpy fits(&set, &CoverSet::fitModeChanged);
    QSignalSpy ticks(&set, &CoverSet::tickedChanged);
    QSignalSpy active(&set, &CoverSet::activeKindChanged);
    QSignalSpy extra(&set, &CoverSet::extraChanged);
    QSignalSpy changed(&set, &CoverSet::changed);

    set.putPicture(CoverKind::PSP, decoded(PictureFiles::gif(5, 5)), QStringLiteral("a.gif"));
    set.changeFitMode(CoverKind::PSP, FitMode::Fill);
    set.changeFitMode(CoverKind::PSP, FitMode::Fill); // the same again: nothing
    set.setTicked(CoverKind::PSP, true);
    set.setTicked(CoverKind::PSP, true);
    set.setActiveKind(CoverKind::PSP);
    set.setActiveKind(CoverKind::PSP);
    set.replaceExtra(CoverKind::PSP, QJsonObject{{QStringLiteral("a"), 1}});
    set.replaceExtra(CoverKind::PSP, QJsonObject{{QStringLiteral("a"), 1}});
    set.putPicture(CoverKind::Mini, Picture()); // emptying an empty slot: nothing

    QCOMPARE(pictures.count(), 1);
    QCOMPARE(pictures.first().first().value<CoverKind>(), CoverKind::PSP);
    QCOMPARE(fits.count(), 1);
    QCOMPARE(fits.first().at(1).value<FitMode>(), FitMode::Fill);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(active.count(), 1);
    QCOMPARE(extra.count(), 1);
    QCOMPARE(changed.count(), 5);
    QCOMPARE(set.undoStack()->count(), 3);
}

void CoverSetTest::each_change_is_one_step_undone_and_redone_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("a picture into Front") << int(PictureChange) << int(CoverKind::Front) << "Picture in Front";
    QTest::newRow("a picture into SLIM") << int(PictureChange) << int(CoverKind::SLIM) << "Picture in SLIM";
    QTest::newRow("the fit mode of DVD") << int(FitChange) << int(CoverKind::DVD) << "Fit Mode of DVD";
    QTest::newRow("the editor's part of DS") << int(ExtraChange) << int(CoverKind::DS) << "Changes to DS";
}

void CoverSetTest::each_change_is_one_step_undone_and_redone()
{
    QFETCH(int, change);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const CoverKind k = CoverKind(kind);
    CoverSet set;
    const Picture before = decoded(PictureFiles::png(11, 7));
    const Picture after = decoded(PictureFiles::jpeg(20, 30));
    set.setPicture(k, before, QStringLiteral("before.png"));
    set.setFitMode(k, FitMode::Fit);
    set.setExtra(k, QJsonObject{{QStringLiteral("turn"), 0}});
    const CoverSetContents was = set.contents();

    if (change == PictureChange)
        set.putPicture(k, after, QStringLiteral("after.jpg"));
    else if (change == FitChange)
        set.changeFitMode(k, FitMode::Fill);
    else
        set.replaceExtra(k, QJsonObject{{QStringLiteral("turn"), 90}});
    const CoverSetContents changed = set.contents();
    QCOMPARE(set.undoStack()->count(), 1);
    QCOMPARE(set.undoStack()->undoText(), text);
    QVERIFY(set.isModified());

    set.undoStack()->undo();
    compareContents(set.contents(), was);
    QCOMPARE(set.pictureName(k), QStringLiteral("before.png"));
    QVERIFY(!set.isModified());
    QCOMPARE(set.undoStack()->redoText(), text);

    set.undoStack()->redo();
    compareContents(set.contents(), changed);
    if (change == PictureChange) {
        QCOMPARE(set.picture(k).encoded(), after.encoded());
        QCOMPARE(set.pictureName(k), QStringLiteral("after.jpg"));
    }
}

void CoverSetTest::modified_follows_the_clean_point_and_the_ticks()
{
    CoverSet set;
    QSignalSpy modified(&set, &CoverSet::modifiedChanged);
    QVERIFY(!set.isModified());
    set.changeFitMode(CoverKind::Front, FitMode::Fit);
    QVERIFY(set.isModified());
    set.markClean(); // saved
    QVERIFY(!set.isModified());
    set.undoStack()->undo();
    QVERIFY(set.isModified()); // away from what was saved, in either direction
    set.undoStack()->redo();
    QVERIFY(!set.isModified());

    // Ticks are no undo steps, but a file keeps them.
    set.setTicked(CoverKind::Mini, true);
    QVERIFY(set.isModified());
    set.setTicked(CoverKind::Mini, false);
    QVERIFY(!set.isModified());
    // Nor is the open tab, and a file keeps it only as where to start.
    set.setActiveKind(CoverKind::DS);
    QVERIFY(!set.isModified());
    QCOMPARE(modified.count(), 6);
    QCOMPARE(set.undoStack()->count(), 1);
}

void CoverSetTest::the_selection_is_the_ticked_covers_with_their_pictures_and_modes()
{
    CoverSet set;
    const Picture back = decoded(PictureFiles::bmp(8, 6));
    set.setPicture(CoverKind::Back, back);
    set.setFitMode(CoverKind::Back, FitMode::Fill);
    set.setPicture(CoverKind::DVD, decoded(PictureFiles::png(8, 6))); // not ticked: not read
    set.setTicked(CoverKind::Inside, true);
    set.setTicked(CoverKind::Back, true);
    const CoverSelection s = set.selection();
    QCOMPARE(s.ticked, (QList<CoverKind>{CoverKind::Inside, CoverKind::Back}));
    QCOMPARE(s.pictures.keys(), (QList<CoverKind>{CoverKind::Inside, CoverKind::Back}));
    QVERIFY(s.pictures.value(CoverKind::Inside).isNull());
    QCOMPARE(s.pictures.value(CoverKind::Back).encoded(), back.encoded());
    QCOMPARE(s.fit.value(CoverKind::Back), FitMode::Fill);
    QCOMPARE(s.fit.value(CoverKind::Inside), FitMode::Stretch);
}

QTEST_GUILESS_MAIN(CoverSetTest)
#include "tst_coverset.moc"
