#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What a cover set holds, as plain values: what the .kovra file stores and
// what the document model is made from and gives back. No decoded pixels,
// no widgets, no signals. Kinds are named by their settings key ("Front",
// "Inside", "Back", "DVD", "Mini", "PSP", "DS", "SLIM", and any kind the
// catalogue adds later), so a file names kinds the same way in every version.
struct CoverSetPicture
{
    QByteArray bytes;     // the original encoded file, byte for byte
    QByteArray format;    // "jpeg", "png", "gif", "bmp", "tiff", "webp"
    QString originalName; // the file it came from, a hint only; empty for a paste

    bool isNull() const { return bytes.isEmpty(); }
};

struct CoverSetEntry
{
    CoverSetPicture picture; // null: the slot is empty
    QString fit;             // "stretch", "fit" or "fill"; empty: the default
    // Everything else kept for the kind: what the cover editor adds
    // (placement, words) and keys this version does not know, kept as they
    // were read so that a later save writes them back.
    QJsonObject extra;
};

struct CoverSetContents
{
    static constexpr int CurrentVersion = 1;

    int version = CurrentVersion;
    QMap<QString, CoverSetEntry> covers; // by kind key; a kind without an entry is empty
    QStringList ticked;                  // kind keys, in catalogue order
    QString active;                      // the kind key of the open tab; empty: none
    QJsonObject extra;                   // set-wide choices and unknown top-level keys
};
