#pragma once

#include "CoverCatalogue.h"
#include "FitMode.h"
#include "Picture.h"

#include <QJsonObject>
#include <QUndoCommand>

class CoverSet;

// The undo steps of a cover set. Each keeps what it replaced, so undo puts
// the kind back exactly as it was; the text names the step as the Edit
// menu shows it ("Undo Picture in Front").

class PictureCommand : public QUndoCommand
{
public:
    PictureCommand(CoverSet &set, CoverKind kind, const Picture &picture, const QString &name);
    void undo() override;
    void redo() override;

private:
    CoverSet &m_set;
    CoverKind m_kind;
    Picture m_before, m_after;
    QString m_beforeName, m_afterName;
};

class FitModeCommand : public QUndoCommand
{
public:
    FitModeCommand(CoverSet &set, CoverKind kind, FitMode mode);
    void undo() override;
    void redo() override;

private:
    CoverSet &m_set;
    CoverKind m_kind;
    FitMode m_before, m_after;
};

// Replaces everything else the kind keeps (the cover editor's placement and
// words); the editor names its step.
// A step marked as typing takes in the next typing step of the same kind
// and name, so that a word typed is one undo, not one a letter.
class ExtraCommand : public QUndoCommand
{
public:
    ExtraCommand(CoverSet &set, CoverKind kind, const QJsonObject &extra, const QString &text = QString(),
                 bool typing = false);
    void undo() override;
    void redo() override;
    int id() const override { return m_typing ? TypingId : -1; }
    bool mergeWith(const QUndoCommand *other) override;

    static constexpr int TypingId = 0x4b32;

private:
    CoverSet &m_set;
    CoverKind m_kind;
    QJsonObject m_before, m_after;
    bool m_typing;
};

// Replaces the set's own choices (which way spine text reads).
class SetExtraCommand : public QUndoCommand
{
public:
    SetExtraCommand(CoverSet &set, const QJsonObject &extra, const QString &text);
    void undo() override;
    void redo() override;

private:
    CoverSet &m_set;
    QJsonObject m_before, m_after;
};
