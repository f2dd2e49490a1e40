#pragma once

#include "CoverCatalogue.h"
#include "CoverWords.h"
#include "FitMode.h"
#include "Picture.h"

#include <QList>
#include <QMap>

// What a print reads of a cover set, once: the ticked kinds with their
// pictures, fit modes and words. Pictures share their bytes with the set, so taking
// a selection copies nothing large.
struct CoverSelection
{
    QList<CoverKind> ticked;
    QMap<CoverKind, Picture> pictures;
    QMap<CoverKind, FitMode> fit;
    QMap<CoverKind, CoverWords> words; // a kind without an entry has no words
    SpineReads spineReads = SpineReads::TopToBottom;
};
