#pragma once

#include "CoverCatalogue.h"
#include "FitMode.h"

#include <array>

// Each cover kind's fit mode, kept in kovra2.ini in a section of its own
// ("FIT", one key per kind: Front=Fill), so MAIN stays as the settings file
// writes it. Read once when made; a change is written at once, since the
// choice is the user's and should survive a crash as much as an exit.
class FitModeSettings
{
public:
    static constexpr const char *Section = "FIT";

    FitModeSettings(); // reads the file; Stretch for anything missing or unknown

    FitMode mode(CoverKind kind) const;
    // False when the file could not be written; the mode is taken for this run anyway.
    bool setMode(CoverKind kind, FitMode mode);

private:
    std::array<FitMode, CoverCatalogue::KindCount> m_modes{};
};
