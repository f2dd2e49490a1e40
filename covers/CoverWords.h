#pragma once

#include "CoverPanels.h"
#include "LaidOutWords.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

// The words a user puts on one cover, as blocks: what each says, how it
// looks and where it sits. A plain value; laid out by WordLayout.
enum class WordRole { Title, Artist, Spine, Tracks, Free };
enum class WordAnchor { Top, Middle, Bottom, Free };
enum class WordAlign { Left, Centre, Right };

// Which way spine text reads, for the whole set: top to bottom is how shop
// bought cases read when standing on a shelf.
enum class SpineReads { TopToBottom, BottomToTop };

struct WordBlock
{
    WordRole role = WordRole::Free;
    // The words; for a track list one track a line, each may end in a time ("4:05").
    QString text;
    QString family;      // empty: the desktop's default sans-serif
    double sizePt = 0;   // 0: "fit", the largest that fits its panel
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    WordAlign align = WordAlign::Centre;
    WordRun::Effect effect = WordRun::Effect::None;
    QColor effectColor = Qt::white;
    PanelRole panel = PanelRole::Front; // Spine: on every spine of the kind
    WordAnchor anchor = WordAnchor::Top;
    QPointF position;    // with a free anchor: the block's top-left, mm from the cover's top-left
    bool numbered = false; // a track list: "1. " before each track
    int columns = 2;       // a track list: at most this many, flowing into the next when full
    QJsonObject extra;     // keys this version does not know, kept for the next save

    bool fits() const { return sizePt <= 0; }

    QJsonObject toJson() const;
    static WordBlock fromJson(const QJsonObject &json);
};

struct CoverWords
{
    QList<WordBlock> blocks;
    QJsonObject extra;

    bool isEmpty() const { return blocks.isEmpty(); }

    // Stored in a kind's entry of the cover set under "words".
    static constexpr const char *Key = "words";
    QJsonObject toJson() const;
    static CoverWords fromJson(const QJsonObject &json);

    // The default words for a cover: the title and artist at the top of its
    // front, the spine text on every spine, the track list on its back.
    // Empty texts add no block; an empty spine text becomes "ARTIST - TITLE",
    // or the title alone.
    static CoverWords defaults(CoverKind kind, const QString &title, const QString &artist, const QString &spine,
                               const QString &tracks, const QString &family);
};

namespace SpineDirection {
// Kept among the set's own choices under "spineTextReads".
inline constexpr const char *Key = "spineTextReads";
SpineReads fromJson(const QJsonObject &setExtra);
void toJson(QJsonObject &setExtra, SpineReads reads);
} // namespace SpineDirection
