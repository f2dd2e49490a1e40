#pragma once

#include <QString>

#include <array>
#include <optional>

// The eight printable cover kinds, numbered by their tab.
enum class CoverKind { Front = 0, Inside = 1, Back = 2, DVD = 3, Mini = 4, PSP = 5, DS = 6, SLIM = 7 };

enum class PrintGroup { CdCase, Standalone, NotPrintable };

struct CoverKindInfo
{
    int TabNumber;
    const char *TabCaption;   // also the settings key of the eight kinds
    const char *SlotControl;
    const char *CheckBox;     // empty for the Scan tab
    const char *CheckCaption;
    const char *CheckToolTip;
    PrintGroup Group;

    QString SettingsKey() const { return Group == PrintGroup::NotPrintable ? QString() : QString::fromLatin1(TabCaption); }
};

namespace CoverCatalogue {

inline constexpr int KindCount = 8;
inline constexpr int TabCount = 9;
inline constexpr int ScanTab = 8;
// The tab of the kinds beyond the eight, after Scan; not a row of the table.
inline constexpr int MoreTab = 9;

// One row per tab, in tab order; the ninth is the Scan tab.
const std::array<CoverKindInfo, TabCount> &rows();
const CoverKindInfo &info(CoverKind kind);
const CoverKindInfo &scan();

constexpr std::array<CoverKind, KindCount> kinds()
{
    return {CoverKind::Front, CoverKind::Inside, CoverKind::Back, CoverKind::DVD,
            CoverKind::Mini, CoverKind::PSP, CoverKind::DS, CoverKind::SLIM};
}

inline int index(CoverKind kind) { return static_cast<int>(kind); }

} // namespace CoverCatalogue

// Exact, case-sensitive, whole-caption match against the eight kinds' tab captions.
std::optional<CoverKind> KindForTabCaption(const QString &caption);
