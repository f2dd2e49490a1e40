#pragma once

#include "CoverCatalogue.h"
#include "CoverWords.h"
#include "FitMode.h"
#include "Picture.h"
#include "PicturePlacement.h"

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
    // The kind beyond the eight ticked on the "More" tab, by its key; it
    // prints alone, so `ticked` is then empty. Empty: none.
    QString more;
    Picture morePicture;
    FitMode moreFit = FitMode::Stretch;
    QMap<CoverKind, CoverWords> words; // a kind without an entry has no words
    QMap<CoverKind, PicturePlacement> placement; // a kind without an entry is placed by its fit mode
    SpineReads spineReads = SpineReads::TopToBottom;
};
