#include "CoverSet.h"

#include "CoverWords.h"

#include "CoverSetCommands.h"
#include "PictureCodec.h"
#include "PrintGroups.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUndoStack>

CoverSet::CoverSet(QObject *parent)
    : QObject(parent)
    , m_undo(std::make_unique<QUndoStack>())
{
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
    m_undo->push(new PictureCommand(*this, kind, picture, name));
}

void CoverSet::changeFitMode(CoverKind kind, FitMode mode)
{
    if (at(kind).fit != mode)
        m_undo->push(new FitModeCommand(*this, kind, mode));
}

void CoverSet::replaceExtra(CoverKind kind, const QJsonObject &extra, const QString &text)
{
    if (at(kind).extra != extra)
        m_undo->push(new ExtraCommand(*this, kind, extra, text));
}

bool CoverSet::isModified() const
{
    return m_modified;
}

void CoverSet::followModified()
{
    const bool modified = !m_undo->isClean() || m_ticked != m_cleanTicks;
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CoverSet::markClean()
{
    m_cleanTicks = m_ticked;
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
    for (CoverKind kind : ticked())
        c.ticked.append(CoverCatalogue::info(kind).SettingsKey());
    c.active = m_active ? CoverCatalogue::info(*m_active).SettingsKey() : QString();
    c.extra = m_setExtra;
    return c;
}

bool CoverSet::loadContents(const CoverSetContents &contents, QStringList *skipped)
{
    QStringList said;
    std::array<Cover, CoverCatalogue::KindCount> covers{};
    QMap<QString, CoverSetEntry> unknown;
    int pictures = 0;
    int decoded = 0;
    for (auto it = contents.covers.cbegin(); it != contents.covers.cend(); ++it) {
        const std::optional<CoverKind> kind = kindFromKey(it.key());
        if (!kind) {
            unknown.insert(it.key(), it.value()); // a kind of a later version: kept for the next save
            continue;
        }
        Cover &cover = covers[size_t(CoverCatalogue::index(*kind))];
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
    for (const QString &key : contents.ticked) {
        if (const std::optional<CoverKind> kind = kindFromKey(key); kind && !ticks.contains(*kind))
            ticks.append(*kind);
    }
    if (!PrintGroups::mayPrintTogether(ticks)) {
        said.append(QStringLiteral("the ticks (those covers do not print together)"));
        ticks.clear();
    }
    std::optional<CoverKind> active;
    if (!contents.active.isEmpty())
        active = kindFromKey(contents.active);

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
    setActiveKind(active);
    m_unknownCovers = unknown;
    m_setExtra = contents.extra;
    m_loading = false;
    markClean();
    if (skipped)
        *skipped = said;
    return true;
}

CoverSelection CoverSet::selection() const
{
    CoverSelection s;
    for (CoverKind kind : ticked()) {
        s.ticked.append(kind);
        s.pictures.insert(kind, picture(kind));
        s.fit.insert(kind, fitMode(kind));
        const QJsonValue words = extra(kind).value(QLatin1String("words"));
        if (words.isObject())
            if (CoverWords w = CoverWords::fromJson(words.toObject()); !w.isEmpty())
                s.words.insert(kind, w);
    }
    s.spineReads = SpineDirection::fromJson(m_setExtra);
    return s;
}
