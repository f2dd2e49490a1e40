#pragma once

#include "CoverCatalogue.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The catalogue as data: every kind of cover (size, panels, print group,
// paper) and every pre-cut stock (its covers' places on the sheet), read
// from the copy compiled into the program and from the user's own files in
// $XDG_DATA_HOME/kovra2/cases/*.json. Lengths are kept in twips.
//
// A kind is named by its key: the eight classic kinds by their settings key
// ("Front" ... "SLIM", each also a CoverKind), every other kind by the key
// its file gives it. The cover set and the planner carry kinds by that key.

enum class CaseShape { Rectangle, Disc };

struct CasePanel
{
    QString name;
    double width = 0; // twips
};

struct CaseKind
{
    QString key;
    QString name;    // for menus and messages
    QString usedFor; // what it goes in
    QSizeF size;     // twips, the cover's outside size
    QList<CasePanel> panels; // left to right; one panel: a cover that does not fold
    CaseShape shape = CaseShape::Rectangle;
    double hole = 0; // a disc's centre hole, diameter in twips
    PrintGroup group = PrintGroup::Standalone;
    int classicPaper = 0;          // PaperSizes number
    bool orientationFirst = false; // sets orientation before paper, as DS always has
    QStringList sources;
    QString note;
    QString origin; // the file it was read from; empty: the program's own
    std::optional<CoverKind> catalogueKind; // one of the eight

    // Each fold's distance from the left edge, twips: the panels' joins.
    QList<double> folds() const;
};

// A cover's place on a pre-cut sheet, measured from the sheet's top-left
// corner (not the printable area's) with the sheet as the stock turns it.
struct StockPlace
{
    QString kind; // the kind key printed there
    QRectF rect;  // twips; the kind's size unless the stock gives its own
    // Where the stock folds a cover of this place, twips from its left
    // edge; empty: where the kind folds.
    QList<double> folds;
};

struct Stock
{
    QString key;
    QString brand;
    QString part;
    QString what;
    int paper = 0;       // PaperSizes number
    int orientation = 1; // 1 portrait, 2 landscape: how the places are measured
    QList<StockPlace> places;
    QStringList sources;
    QString note;
    QString origin;

    QString menuText() const { return brand + QLatin1Char(' ') + part; }
};

// A stock or case the data names without numbers, and why: the help says so.
struct CaseLeftOut
{
    QString name;
    QString reason;
};

// A user's file that was not taken, or an entry of it: shown to the user.
struct CaseProblem
{
    QString file;
    int line = 0; // 0: the file as a whole or an entry of it
    QString reason;

    QString text() const;
};

class Cases
{
public:
    // The program's own data, read once.
    static const Cases &shipped();
    // The program's own data and the user's files, read once.
    static const Cases &installed();
    // Where the user's own files are looked for.
    static QString userDirectory();

    // The program's own data and every *.json in `dir`, in name order.
    static Cases read(const QString &dir);

    // Takes one file's kinds and stock after checking them; a bad file or
    // entry is recorded in problems() and left out, the rest kept.
    void add(const QByteArray &json, const QString &origin);

    const QList<CaseKind> &kinds() const { return m_kinds; }
    const QList<Stock> &stocks() const { return m_stocks; }
    const QList<CaseProblem> &problems() const { return m_problems; }
    const QList<CaseLeftOut> &leftOut() const { return m_leftOut; }
    const QList<CaseLeftOut> &stockWithoutNumbers() const { return m_stockWithoutNumbers; }

    const CaseKind *kind(const QString &key) const;
    const CaseKind &kind(CoverKind kind) const;
    const Stock *stock(const QString &key) const;
    // The kinds beyond the eight, in file order: the "More" tab's chooser.
    QList<const CaseKind *> moreKinds() const;

    // Longest side of a cover or sheet a file may give: larger is a typo.
    static constexpr double LongestMm = 1000;

private:
    QList<CaseKind> m_kinds;
    QList<Stock> m_stocks;
    QList<CaseProblem> m_problems;
    QList<CaseLeftOut> m_leftOut;
    QList<CaseLeftOut> m_stockWithoutNumbers;
};
