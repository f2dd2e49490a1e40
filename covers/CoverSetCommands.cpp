#include "CoverSetCommands.h"

#include "CoverSet.h"

namespace {

QString kindName(CoverKind kind)
{
    return QString::fromLatin1(CoverCatalogue::info(kind).TabCaption);
}

} // namespace

PictureCommand::PictureCommand(CoverSet &set, CoverKind kind, const Picture &picture, const QString &name)
    : QUndoCommand(QStringLiteral("Picture in %1").arg(kindName(kind)))
    , m_set(set)
    , m_kind(kind)
    , m_before(set.picture(kind))
    , m_after(picture)
    , m_beforeName(set.pictureName(kind))
    , m_afterName(name)
{
}

void PictureCommand::undo() { m_set.setPicture(m_kind, m_before, m_beforeName); }
void PictureCommand::redo() { m_set.setPicture(m_kind, m_after, m_afterName); }

FitModeCommand::FitModeCommand(CoverSet &set, CoverKind kind, FitMode mode)
    : QUndoCommand(QStringLiteral("Fit Mode of %1").arg(kindName(kind)))
    , m_set(set)
    , m_kind(kind)
    , m_before(set.fitMode(kind))
    , m_after(mode)
{
}

void FitModeCommand::undo() { m_set.setFitMode(m_kind, m_before); }
void FitModeCommand::redo() { m_set.setFitMode(m_kind, m_after); }

ExtraCommand::ExtraCommand(CoverSet &set, CoverKind kind, const QJsonObject &extra, const QString &text, bool typing)
    : QUndoCommand(text.isEmpty() ? QStringLiteral("Changes to %1").arg(kindName(kind)) : text)
    , m_set(set)
    , m_kind(kind)
    , m_before(set.extra(kind))
    , m_after(extra)
    , m_typing(typing)
{
}

void ExtraCommand::undo() { m_set.setExtra(m_kind, m_before); }
void ExtraCommand::redo() { m_set.setExtra(m_kind, m_after); }

bool ExtraCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const ExtraCommand *>(other);
    if (!next || !m_typing || !next->m_typing || next->m_kind != m_kind || next->text() != text())
        return false;
    m_after = next->m_after;
    setObsolete(m_after == m_before);
    return true;
}

SetExtraCommand::SetExtraCommand(CoverSet &set, const QJsonObject &extra, const QString &text)
    : QUndoCommand(text)
    , m_set(set)
    , m_before(set.setExtra())
    , m_after(extra)
{
}

void SetExtraCommand::undo() { m_set.setSetExtra(m_before); }
void SetExtraCommand::redo() { m_set.setSetExtra(m_after); }
