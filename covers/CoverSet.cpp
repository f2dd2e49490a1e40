#include "CoverSet.h"

#include "Cases.h"
#include "CoverWords.h"

#include "CoverSetCommands.h"
#include "PictureCodec.h"
#include "PrintGroups.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUndoStack>

namespace {

bool isMoreKey(const QString &key)
{
    const CaseKind *kind = Cases::installed().kind(key);
    return kind && !kind->catalogueKind;
}

// One picture put on a kind beyond the eight, undone as the eight's are.
class MorePictureCommand : public QUndoCommand
{
public:
    MorePictureCommand(CoverSet &set, const QString &key, const Picture &picture, const QString &name)
        : QUndoCommand(QStringLiteral("Picture in %1").arg(Cases::installed().kind(key) ? Cases::installed().kind(key)->name : key))
        , m_set(set)
        , m_key(key)
        , m_before(set.morePicture(key))
        , m_after(picture)
        , m_beforeName(set.morePictureName(key))
        , m_afterName(name)
    {
    }
    void undo() override { m_set.setMorePicture(m_key, m_before, m_beforeName); }
    void redo() override { m_set.setMorePicture(m_key, m_after, m_afterName); }

private:
    CoverSet &m_set;
    QString m_key;
    Picture m_before, m_after;
    QString m_beforeName, m_afterName;
};

} // namespace

CoverSet::CoverSet(QObject *parent)
    : QObject(parent)
    , m_undo(std::make_unique<QUndoStack>())
{
    if (const QList<const CaseKind *> more = Cases::installed().moreKinds(); !more.isEmpty())
        m_moreKind = more.first()->key;
    connect(m_undo.get(), &QUndoStack::cleanChanged, this, &CoverSet::followModified);
    connect(m_undo.get(), &QUndoStack::indexChanged, this, &CoverSet::followModified);
}

CoverSet::~CoverSet()
{
    // The commands refer to this set; they go before it does, quietly.
    m_undo->blockSignals(true);
    m_undo.reset();
}

Picture CoverSet::picture(CoverKind kind) const { return at(kind).picture; }
QString CoverSet::pictureName(CoverKind kind) const { return at(kind).name; }
FitMode CoverSet::fitMode(CoverKind kind) const { return at(kind).fit; }
QJsonObject CoverSet::extra(CoverKind kind) const { return at(kind).extra; }
bool CoverSet::isTicked(CoverKind kind) const { return m_ticked[size_t(CoverCatalogue::index(kind))]; }
std::optional<CoverKind> CoverSet::activeKind() const { return m_active; }

QList<CoverKind> CoverSet::ticked() const
{
    QList<CoverKind> kinds;
    for (CoverKind kind : CoverCatalogue::kinds())
        if (isTicked(kind))
            kinds.append(kind);
    return kinds;
}

void CoverSet::setPicture(CoverKind kind, const Picture &picture, const QString &name)
{
    Cover &cover = at(kind);
    cover.picture = picture;
    cover.name = picture.isNull() ? QString() : name;
    emit pictureChanged(kind);
    emit changed();
}

void CoverSet::setFitMode(CoverKind kind, FitMode mode)
{
    if (at(kind).fit == mode)
        return;
    at(kind).fit = mode;
    emit fitModeChanged(kind, mode);
    emit changed();
}

void CoverSet::setExtra(CoverKind kind, const QJsonObject &extra)
{
    if (at(kind).extra == extra)
        return;
    at(kind).extra = extra;
    emit extraChanged(kind);
    emit changed();
}

void CoverSet::setTicked(CoverKind kind, bool ticked)
{
    bool &slot = m_ticked[size_t(CoverCatalogue::index(kind))];
    if (slot == ticked)
        return;
    slot = ticked;
    emit tickedChanged(kind, ticked);
    followModified();
    emit changed();
}

void CoverSet::setActiveKind(std::optional<CoverKind> kind)
{
    if (m_active == kind)
        return;
    m_active = kind;
    emit activeKindChanged(kind);
    emit changed();
}

void CoverSet::putPicture(CoverKind kind, const Picture &picture, const QString &name)
{
    if (picture.isNull() && at(kind).picture.isNull())
        return;
    auto *step = new PictureCommand(*this, kind, picture, name);
    // A placement by hand counts in the old picture's pixels: a new one
    // starts from its fit mode, in the same undo step.
    if (!at(kind).extra.contains(QLatin1String(PicturePlacement::Key))) {
        m_undo->push(step);
        return;
    }
    m_undo->beginMacro(step->text());
    m_undo->push(step);
    dropPlacement(kind);
    m_undo->endMacro();
}

void CoverSet::changeFitMode(CoverKind kind, FitMode mode)
{
    // Choosing a fit mode also ends a placement by hand, as one step.
    const bool placed = at(kind).extra.contains(QLatin1String(PicturePlacement::Key));
    if (at(kind).fit == mode && !placed)
        return;
    auto *step = new FitModeCommand(*this, kind, mode);
    if (!placed) {
        m_undo->push(step);
        return;
    }
    m_undo->beginMacro(step->text());
    m_undo->push(step);
    dropPlacement(kind);
    m_undo->endMacro();
}

void CoverSet::dropPlacement(CoverKind kind)
{
    QJsonObject extra = at(kind).extra;
    extra.remove(QLatin1String(PicturePlacement::Key));
    m_undo->push(new ExtraCommand(*this, kind, extra));
}

void CoverSet::replaceExtra(CoverKind kind, const QJsonObject &extra, const QString &text, bool typing)
{
    if (at(kind).extra != extra)
        m_undo->push(new ExtraCommand(*this, kind, extra, text, typing));
}

void CoverSet::replaceSetExtra(const QJsonObject &extra, const QString &text)
{
    if (m_setExtra != extra)
        m_undo->push(new SetExtraCommand(*this, extra, text));
}

void CoverSet::setSetExtra(const QJsonObject &extra)
{
    if (m_setExtra == extra)
        return;
    m_setExtra = extra;
    emit setExtraChanged();
    emit changed();
}

void CoverSet::setMoreKind(const QString &key)
{
    if (key == m_moreKind || !isMoreKey(key))
        return;
    m_moreKind = key;
    emit moreKindChanged(key);
    emit changed();
}

void CoverSet::setMorePicture(const QString &key, const Picture &picture, const QString &name)
{
    if (!isMoreKey(key))
        return;
    Cover &cover = m_more[key];
    cover.picture = picture;
    cover.name = picture.isNull() ? QString() : name;
    emit morePictureChanged(key);
    emit changed();
}

void CoverSet::setMoreFitMode(const QString &key, FitMode mode)
{
    if (!isMoreKey(key) || m_more.value(key).fit == mode)
        return;
    m_more[key].fit = mode;
    emit moreFitModeChanged(key, mode);
    emit changed();
}

void CoverSet::putMorePicture(const QString &key, const Picture &picture, const QString &name)
{
    if (!isMoreKey(key) || (picture.isNull() && morePicture(key).isNull()))
        return;
    m_undo->push(new MorePictureCommand(*this, key, picture, name));
}

void CoverSet::setMoreTicked(bool ticked)
{
    if (m_moreTicked == ticked)
        return;
    m_moreTicked = ticked;
    emit moreTickedChanged(ticked);
    followModified();
    emit changed();
}

void CoverSet::setMoreActive(bool active)
{
    if (m_moreActive == active)
        return;
    m_moreActive = active;
    emit moreActiveChanged(active);
    emit changed();
}

bool CoverSet::isModified() const
{
    return m_modified;
}

void CoverSet::followModified()
{
    const bool modified = !m_undo->isClean() || m_ticked != m_cleanTicks || m_moreTicked != m_cleanMoreTicked;
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CoverSet::markClean()
{
    m_cleanTicks = m_ticked;
    m_cleanMoreTicked = m_moreTicked;
    m_undo->setClean();
    followModified();
}

void CoverSet::markUnsaved()
{
    m_undo->resetClean();
    followModified();
}

void CoverSet::setFileName(const QString &fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged(fileName);
}

QString CoverSet::displayName() const
{
    return m_fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_fileName).fileName();
}

QString CoverSet::fitKey(FitMode mode)
{
    switch (mode) {
    case FitMode::Fit: return QStringLiteral("fit");
    case FitMode::Fill: return QStringLiteral("fill");
    case FitMode::Stretch: break;
    }
    return QStringLiteral("stretch");
}

std::optional<FitMode> CoverSet::fitFromKey(const QString &key)
{
    if (key.isEmpty() || key == QLatin1String("stretch"))
        return FitMode::Stretch;
    if (key == QLatin1String("fit"))
        return FitMode::Fit;
    if (key == QLatin1String("fill"))
        return FitMode::Fill;
    return std::nullopt;
}

std::optional<CoverKind> CoverSet::kindFromKey(const QString &key)
{
    for (CoverKind kind : CoverCatalogue::kinds())
        if (CoverCatalogue::info(kind).SettingsKey() == key)
            return kind;
    return std::nullopt;
}

namespace {

// A picture as a file stores it: its own bytes, or pixels as PNG.
CoverSetPicture storedPicture(const Picture &picture, const QString &name)
{
    CoverSetPicture stored;
    if (picture.isNull())
        return stored;
    stored.originalName = name;
    if (!picture.encoded().isEmpty()) {
        stored.bytes = picture.encoded();
        stored.format = picture.format();
        return stored;
    }
    QBuffer buffer(&stored.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.fullImage().save(&buffer, "PNG"))
        stored.format = "png";
    else
        stored.bytes.clear();
    return stored;
}

} // namespace

CoverSetContents CoverSet::contents(Pixels pixels) const
{
    CoverSetContents c;
    c.covers = m_unknownCovers;
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const Cover &cover = at(kind);
        CoverSetEntry entry;
        if (pixels == Pixels::AsPng || !cover.picture.encoded().isEmpty())
            entry.picture = storedPicture(cover.picture, cover.name);
        entry.fit = fitKey(cover.fit);
        entry.extra = cover.extra;
        c.covers.insert(CoverCatalogue::info(kind).SettingsKey(), entry);
    }
    for (auto it = m_more.cbegin(); it != m_more.cend(); ++it) {
        CoverSetEntry entry;
        entry.picture = storedPicture(it->picture, it->name);
        entry.fit = fitKey(it->fit);
        entry.extra = it->extra;
        c.covers.insert(it.key(), entry);
    }
    for (CoverKind kind : ticked())
        c.ticked.append(CoverCatalogue::info(kind).SettingsKey());
    if (m_moreTicked && !m_moreKind.isEmpty())
        c.ticked.append(m_moreKind);
    c.active = m_active ? CoverCatalogue::info(*m_active).SettingsKey() : QString();
    if (m_moreActive && !m_moreKind.isEmpty())
        c.active = m_moreKind;
    c.extra = m_setExtra;
    // Kept only once the tab was used: a set of the eight saves as it always has.
    const QList<const CaseKind *> moreKinds = Cases::installed().moreKinds();
    const bool moreDefault = moreKinds.isEmpty() || moreKinds.first()->key == m_moreKind;
    if (!m_moreKind.isEmpty() && (!moreDefault || !m_more.isEmpty() || m_moreTicked || m_moreActive))
        c.extra.insert(QLatin1String(MoreCaseKey), m_moreKind);
    return c;
}

bool CoverSet::loadContents(const CoverSetContents &contents, QStringList *skipped)
{
    QStringList said;
    std::array<Cover, CoverCatalogue::KindCount> covers{};
    QMap<QString, CoverSetEntry> unknown;
    QMap<QString, Cover> more;
    int pictures = 0;
    int decoded = 0;
    for (auto it = contents.covers.cbegin(); it != contents.covers.cend(); ++it) {
        const std::optional<CoverKind> kind = kindFromKey(it.key());
        const bool beyond = !kind && isMoreKey(it.key());
        if (!kind && !beyond) {
            unknown.insert(it.key(), it.value()); // a kind of a later version: kept for the next save
            continue;
        }
        Cover &cover = beyond ? more[it.key()] : covers[size_t(CoverCatalogue::index(*kind))];
        const CoverSetEntry &entry = it.value();
        if (const std::optional<FitMode> fit = fitFromKey(entry.fit)) {
            cover.fit = *fit;
        } else {
            said.append(QStringLiteral("the fit mode of %1 (\u201C%2\u201D)").arg(it.key(), entry.fit));
        }
        cover.extra = entry.extra;
        if (entry.picture.isNull())
            continue;
        ++pictures;
        const PictureCodec::Decoded d = PictureCodec::decodeForScreen(entry.picture.bytes, m_screenCover);
        if (d.image.isNull()) {
            const QString name = entry.picture.originalName.isEmpty() ? it.key() : entry.picture.originalName;
            said.append(QStringLiteral("the %1 picture (\u201C%2\u201D: %3)")
                            .arg(it.key(), QFileInfo(name).fileName(),
                                 PictureCodec::reasonText(d.refusal == PictureCodec::Refusal::None
                                                              ? PictureCodec::Refusal::Damaged
                                                              : d.refusal)));
            continue;
        }
        ++decoded;
        cover.picture = Picture::fromEncoded(entry.picture.bytes, d.format, d.size, d.image);
        cover.name = entry.picture.originalName;
    }
    if (pictures > 0 && decoded == 0) {
        if (skipped)
            *skipped = said;
        return false;
    }

    QList<CoverKind> ticks;
    QString moreTick;
    for (const QString &key : contents.ticked) {
        if (const std::optional<CoverKind> kind = kindFromKey(key); kind && !ticks.contains(*kind))
            ticks.append(*kind);
        else if (!kind && isMoreKey(key))
            moreTick = key;
    }
    // A kind of the "More" tab prints alone, as DVD does.
    if (!PrintGroups::mayPrintTogether(ticks) || (!moreTick.isEmpty() && !ticks.isEmpty())) {
        said.append(QStringLiteral("the ticks (those covers do not print together)"));
        ticks.clear();
        moreTick.clear();
    }
    std::optional<CoverKind> active;
    if (!contents.active.isEmpty())
        active = kindFromKey(contents.active);
    const bool moreActive = !active && isMoreKey(contents.active);
    QString moreKind = contents.extra.value(QLatin1String(MoreCaseKey)).toString();
    if (!moreTick.isEmpty())
        moreKind = moreTick;
    else if (moreActive)
        moreKind = contents.active;
    QJsonObject keptExtra = contents.extra;
    keptExtra.remove(QLatin1String(MoreCaseKey));

    // Everything checked: now the set changes, each change signalled.
    m_loading = true;
    m_undo->clear();
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const Cover &cover = covers[size_t(CoverCatalogue::index(kind))];
        setPicture(kind, cover.picture, cover.name);
        setFitMode(kind, cover.fit);
        setExtra(kind, cover.extra);
    }
    for (CoverKind kind : CoverCatalogue::kinds())
        if (!ticks.contains(kind))
            setTicked(kind, false);
    for (CoverKind kind : ticks)
        setTicked(kind, true);
    QStringList moreKeys = m_more.keys();
    for (const QString &key : more.keys())
        if (!moreKeys.contains(key))
            moreKeys.append(key);
    for (const QString &key : moreKeys) {
        const Cover cover = more.value(key);
        setMorePicture(key, cover.picture, cover.name);
        setMoreFitMode(key, cover.fit);
        m_more[key].extra = cover.extra;
    }
    setMoreKind(moreKind);
    setMoreTicked(!moreTick.isEmpty());
    setMoreActive(moreActive);
    setActiveKind(active);
    m_unknownCovers = unknown;
    setSetExtra(keptExtra);
    m_loading = false;
    markClean();
    if (skipped)
        *skipped = said;
    return true;
}

PicturePlacement CoverSet::placementOf(CoverKind kind) const
{
    return PicturePlacement::fromJson(extra(kind).value(QLatin1String(PicturePlacement::Key)).toObject());
}

CoverSelection CoverSet::selection() const
{
    CoverSelection s;
    if (m_moreTicked && !m_moreKind.isEmpty()) {
        // It prints alone: the eight's ticks are cleared while it is ticked.
        s.more = m_moreKind;
        s.morePicture = morePicture(m_moreKind);
        s.moreFit = moreFitMode(m_moreKind);
        return s;
    }
    for (CoverKind kind : ticked()) {
        s.ticked.append(kind);
        s.pictures.insert(kind, picture(kind));
        s.fit.insert(kind, fitMode(kind));
        const QJsonValue words = extra(kind).value(QLatin1String("words"));
        if (words.isObject())
            if (CoverWords w = CoverWords::fromJson(words.toObject()); !w.isEmpty())
                s.words.insert(kind, w);
        if (const PicturePlacement placed = placementOf(kind); placed.isSet())
            s.placement.insert(kind, placed);
    }
    s.spineReads = SpineDirection::fromJson(m_setExtra);
    return s;
}
