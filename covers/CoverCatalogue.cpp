#include "CoverCatalogue.h"

#include "Cases.h"

namespace CoverCatalogue {

const std::array<CoverKindInfo, TabCount> &rows()
{
    // The window's names for each tab live here; which kinds print together
    // comes from the case data.
    static const std::array<CoverKindInfo, TabCount> table = [] {
        std::array<CoverKindInfo, TabCount> rows = {{
        {0, "Front", "Image1", "Check1", "Front", "Print front cd cover.", PrintGroup::CdCase},
        {1, "Inside", "Image2", "Check2", "Inside", "Print inside cd cover.", PrintGroup::CdCase},
        {2, "Back", "Image3", "Check3", "Back", "Print back cd cover (not needed for slim jewel cases).", PrintGroup::CdCase},
        {3, "DVD", "Image4", "Check4", "DVD", "Print full size DVD cover.", PrintGroup::Standalone},
        {4, "Mini", "Image5", "Check5", "Mini CD", "Print mini cd front cover.", PrintGroup::Standalone},
        {5, "PSP", "Image6", "Check6", "PSP", "Print PSP cover.", PrintGroup::Standalone},
        {6, "DS", "Image7", "Check7", "DS", "Print DS cover.", PrintGroup::Standalone},
        {7, "SLIM", "Image8", "Check8", "SLIM", "Print DVD SLIM cover.", PrintGroup::Standalone},
        {8, "Scan", "Image20", "", "", "", PrintGroup::NotPrintable},
        }};
        for (CoverKind kind : kinds())
            rows[static_cast<size_t>(index(kind))].Group = Cases::shipped().kind(kind).group;
        return rows;
    }();
    return table;
}

const CoverKindInfo &info(CoverKind kind)
{
    return rows()[static_cast<size_t>(index(kind))];
}

const CoverKindInfo &scan()
{
    return rows()[ScanTab];
}

} // namespace CoverCatalogue

std::optional<CoverKind> KindForTabCaption(const QString &caption)
{
    for (CoverKind kind : CoverCatalogue::kinds())
        if (caption == QLatin1String(CoverCatalogue::info(kind).TabCaption))
            return kind;
    return std::nullopt;
}
