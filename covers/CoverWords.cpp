#include "CoverWords.h"

#include <QJsonArray>

namespace {

template<typename E, size_t N>
QString nameOf(E value, const std::array<std::pair<E, const char *>, N> &names)
{
    for (const auto &[e, name] : names)
        if (e == value)
            return QString::fromLatin1(name);
    return QString::fromLatin1(names[0].second);
}

template<typename E, size_t N>
E valueOf(const QJsonValue &json, const std::array<std::pair<E, const char *>, N> &names, E fallback)
{
    const QString s = json.toString();
    for (const auto &[e, name] : names)
        if (s == QLatin1String(name))
            return e;
    return fallback;
}

constexpr std::array<std::pair<WordRole, const char *>, 5> Roles{{
    {WordRole::Title, "title"}, {WordRole::Artist, "artist"}, {WordRole::Spine, "spine"},
    {WordRole::Tracks, "tracks"}, {WordRole::Free, "free"}}};
constexpr std::array<std::pair<WordAnchor, const char *>, 4> Anchors{{
    {WordAnchor::Top, "top"}, {WordAnchor::Middle, "middle"}, {WordAnchor::Bottom, "bottom"}, {WordAnchor::Free, "free"}}};
constexpr std::array<std::pair<WordAlign, const char *>, 3> Aligns{{
    {WordAlign::Left, "left"}, {WordAlign::Centre, "centre"}, {WordAlign::Right, "right"}}};
constexpr std::array<std::pair<WordRun::Effect, const char *>, 3> Effects{{
    {WordRun::Effect::None, "none"}, {WordRun::Effect::Outline, "outline"}, {WordRun::Effect::Shadow, "shadow"}}};
constexpr std::array<std::pair<PanelRole, const char *>, 3> Panels{{
    {PanelRole::Front, "front"}, {PanelRole::Back, "back"}, {PanelRole::Spine, "spine"}}};

// The keys this version writes; any other is kept as it was read.
const QStringList BlockKeys{"role", "text", "font", "size", "bold", "italic", "color", "align", "effect",
                            "effectColor", "panel", "anchor", "x", "y", "numbered", "columns"};

QColor colorOf(const QJsonValue &json, const QColor &fallback)
{
    const QColor c = QColor::fromString(json.toString());
    return c.isValid() ? c : fallback;
}

} // namespace

QJsonObject WordBlock::toJson() const
{
    QJsonObject o = extra;
    o["role"] = nameOf(role, Roles);
    o["text"] = text;
    if (!family.isEmpty())
        o["font"] = family;
    if (fits())
        o["size"] = QStringLiteral("fit");
    else
        o["size"] = sizePt;
    o["bold"] = bold;
    o["italic"] = italic;
    o["color"] = color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    o["align"] = nameOf(align, Aligns);
    o["effect"] = nameOf(effect, Effects);
    o["effectColor"] = effectColor.name(effectColor.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    o["panel"] = nameOf(panel, Panels);
    o["anchor"] = nameOf(anchor, Anchors);
    if (anchor == WordAnchor::Free) {
        o["x"] = position.x();
        o["y"] = position.y();
    }
    if (role == WordRole::Tracks) {
        o["numbered"] = numbered;
        o["columns"] = columns;
    }
    return o;
}

WordBlock WordBlock::fromJson(const QJsonObject &json)
{
    WordBlock b;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!BlockKeys.contains(it.key()))
            b.extra.insert(it.key(), it.value());
    b.role = valueOf(json["role"], Roles, WordRole::Free);
    b.text = json["text"].toString();
    b.family = json["font"].toString();
    const double size = json["size"].toDouble(0);
    // Sizes past what a cover can hold are a damaged file, not a wish.
    b.sizePt = size > 0 && size <= 400 ? size : 0;
    b.bold = json["bold"].toBool();
    b.italic = json["italic"].toBool();
    b.color = colorOf(json["color"], Qt::black);
    b.align = valueOf(json["align"], Aligns, WordAlign::Centre);
    b.effect = valueOf(json["effect"], Effects, WordRun::Effect::None);
    b.effectColor = colorOf(json["effectColor"], Qt::white);
    b.panel = valueOf(json["panel"], Panels, PanelRole::Front);
    b.anchor = valueOf(json["anchor"], Anchors, WordAnchor::Top);
    b.position = QPointF(json["x"].toDouble(), json["y"].toDouble());
    b.numbered = json["numbered"].toBool();
    b.columns = json["columns"].toInt(2) == 1 ? 1 : 2;
    return b;
}

QJsonObject CoverWords::toJson() const
{
    QJsonObject o = extra;
    QJsonArray list;
    for (const WordBlock &b : blocks)
        list.append(b.toJson());
    o["blocks"] = list;
    return o;
}

CoverWords CoverWords::fromJson(const QJsonObject &json)
{
    CoverWords w;
    w.extra = json;
    w.extra.remove(QStringLiteral("blocks"));
    for (const QJsonValue &v : json["blocks"].toArray())
        if (v.isObject())
            w.blocks.append(WordBlock::fromJson(v.toObject()));
    return w;
}

CoverWords CoverWords::defaults(CoverKind kind, const QString &title, const QString &artist, const QString &spine,
                                const QString &tracks, const QString &family)
{
    CoverWords w;
    const QList<CoverPanel> panels = CoverPanels::of(kind);
    const auto has = [&](PanelRole role) {
        return std::any_of(panels.begin(), panels.end(), [role](const CoverPanel &p) { return p.role == role; });
    };
    const auto add = [&](WordRole role, const QString &text, PanelRole panel, double size) {
        if (text.trimmed().isEmpty() || !has(panel))
            return;
        WordBlock b;
        b.role = role;
        b.text = text;
        b.family = family;
        b.sizePt = size;
        b.panel = panel;
        b.bold = role == WordRole::Title || role == WordRole::Spine;
        if (role == WordRole::Spine)
            b.anchor = WordAnchor::Middle;
        if (role == WordRole::Tracks) {
            b.align = WordAlign::Left;
            b.numbered = true;
        }
        w.blocks.append(b);
    };
    // A tray card's middle is its back: the title goes there only when the
    // kind has no front of its own.
    add(WordRole::Title, title, PanelRole::Front, 20);
    add(WordRole::Artist, artist, PanelRole::Front, 14);
    QString spineText = spine;
    if (spineText.isEmpty())
        spineText = artist.trimmed().isEmpty() ? title : title.trimmed().isEmpty() ? artist
                                                                                   : artist + QStringLiteral(" - ") + title;
    add(WordRole::Spine, spineText, PanelRole::Spine, 0);
    add(WordRole::Tracks, tracks, PanelRole::Back, 0);
    return w;
}

namespace SpineDirection {

SpineReads fromJson(const QJsonObject &setExtra)
{
    return setExtra[Key].toString() == QLatin1String("bottom-to-top") ? SpineReads::BottomToTop
                                                                       : SpineReads::TopToBottom;
}

void toJson(QJsonObject &setExtra, SpineReads reads)
{
    setExtra[Key] = reads == SpineReads::BottomToTop ? QStringLiteral("bottom-to-top") : QStringLiteral("top-to-bottom");
}

} // namespace SpineDirection
