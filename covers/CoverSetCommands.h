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
class ExtraCommand : public QUndoCommand
{
public:
    ExtraCommand(CoverSet &set, CoverKind kind, const QJsonObject &extra, const QString &text = QString());
    void undo() override;
    void redo() override;

private:
    CoverSet &m_set;
    CoverKind m_kind;
    QJsonObject m_before, m_after;
};
