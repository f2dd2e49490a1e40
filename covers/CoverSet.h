#pragma once

#include "CoverCatalogue.h"
#include "CoverSelection.h"
#include "CoverSetContents.h"
#include "FitMode.h"
#include "Picture.h"

#include <QJsonObject>
#include <QObject>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QUndoStack;

// The document: for each cover kind its picture (the original encoded bytes,
// with the name of the file it came from as a hint), its fit mode and what
// else the kind keeps (extra); which kinds are ticked for printing, and
// which kind's tab is open. No widgets: the window shows it and changes it,
// and the print job, preview and command line read it.
//
// Changes the user may want back (pictures, fit modes, extra) go through
// the undo stack with put/change/replace; the plain setters change the set
// directly and are what the undo commands and loading use. Ticks and the
// open tab are view state: never undo steps, still part of the set.
class CoverSet : public QObject
{
    Q_OBJECT
public:
    explicit CoverSet(QObject *parent = nullptr);
    ~CoverSet() override;

    Picture picture(CoverKind kind) const;
    QString pictureName(CoverKind kind) const; // the file it came from; empty for a paste or scan
    FitMode fitMode(CoverKind kind) const;
    QJsonObject extra(CoverKind kind) const;
    bool isTicked(CoverKind kind) const;
    QList<CoverKind> ticked() const; // in catalogue order
    std::optional<CoverKind> activeKind() const; // none: the Scan tab is open
    QJsonObject setExtra() const { return m_setExtra; } // set-wide choices, unknown keys

    // Direct changes, not undoable. Each signals only when something changed.
    void setPicture(CoverKind kind, const Picture &picture, const QString &name = QString());
    void setFitMode(CoverKind kind, FitMode mode);
    void setExtra(CoverKind kind, const QJsonObject &extra);
    void setTicked(CoverKind kind, bool ticked);
    void setActiveKind(std::optional<CoverKind> kind);

    // Undoable changes: each pushes one command (nothing when it changes nothing).
    void putPicture(CoverKind kind, const Picture &picture, const QString &name = QString());
    void changeFitMode(CoverKind kind, FitMode mode);
    void replaceExtra(CoverKind kind, const QJsonObject &extra, const QString &text = QString());

    QUndoStack *undoStack() const { return m_undo.get(); }

    // Unsaved changes: the undo stack away from its clean index, or ticks
    // other than those at the last markClean.
    bool isModified() const;
    void markClean();
    // Unsaved even though nothing was changed since: work brought back from
    // a recovery copy is on no file yet.
    void markUnsaved();

    // A name for captions and questions ("Untitled" until a file is named),
    // and the file the set was opened from or saved to.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);
    QString displayName() const;

    // The set as plain values; a picture held as pixels (a paste, a scan)
    // comes out encoded as PNG, or, with LeftOut, as an empty picture for a
    // caller that encodes it elsewhere (off the window's thread).
    enum class Pixels { AsPng, LeftOut };
    CoverSetContents contents(Pixels pixels = Pixels::AsPng) const;
    // Replaces the whole set, clearing the undo stack and leaving it clean.
    // Kinds this version does not know, and pictures that do not decode, are
    // left out and named in `skipped`. False when nothing usable was found;
    // the set is then left as it was.
    bool loadContents(const CoverSetContents &contents, QStringList *skipped = nullptr);

    // True while loadContents replaces the set: what changes then is the
    // file's, not a choice the user just made.
    bool isLoading() const { return m_loading; }

    // What the print job reads: the ticked kinds, their pictures and modes.
    CoverSelection selection() const;

    // How large a screen copy loading decodes (a slot's size in device pixels).
    void setScreenCover(const QSize &size) { m_screenCover = size; }

    // The name a file gives a fit mode, and back; unknown names give nullopt.
    static QString fitKey(FitMode mode);
    static std::optional<FitMode> fitFromKey(const QString &key);
    static std::optional<CoverKind> kindFromKey(const QString &key);

signals:
    void pictureChanged(CoverKind kind);
    void fitModeChanged(CoverKind kind, FitMode mode);
    void extraChanged(CoverKind kind);
    void tickedChanged(CoverKind kind, bool ticked);
    void activeKindChanged(std::optional<CoverKind> kind);
    void modifiedChanged(bool modified);
    void fileNameChanged(const QString &fileName);
    // After any of the above that changes the document.
    void changed();

private:
    struct Cover
    {
        Picture picture;
        QString name;
        FitMode fit = FitMode::Stretch;
        QJsonObject extra;
    };
    Cover &at(CoverKind kind) { return m_covers[size_t(CoverCatalogue::index(kind))]; }
    const Cover &at(CoverKind kind) const { return m_covers[size_t(CoverCatalogue::index(kind))]; }
    void followModified();

    std::array<Cover, CoverCatalogue::KindCount> m_covers{};
    std::array<bool, CoverCatalogue::KindCount> m_ticked{};
    std::array<bool, CoverCatalogue::KindCount> m_cleanTicks{};
    std::optional<CoverKind> m_active = CoverKind::Front;
    QMap<QString, CoverSetEntry> m_unknownCovers; // kinds of a later version, kept as read
    QJsonObject m_setExtra;
    QString m_fileName;
    QSize m_screenCover{512, 512};
    bool m_modified = false;
    bool m_loading = false;
    std::unique_ptr<QUndoStack> m_undo;
};
