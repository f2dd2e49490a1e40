#include "CommonDialog.h"

#include "MsgBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace {

std::optional<CommonDialog::Choice> showFileDialog(QWidget *parent, const CommonDialog &cdl)
{
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("cdlSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The replace question is asked by ShowSave, the same way for every dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = CommonDialog::nameFilters(cdl.Filter);
    dialog.setNameFilters(filters);
    if (cdl.FilterIndex >= 1 && cdl.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(cdl.FilterIndex - 1));
    if (!cdl.InitDir.isEmpty())
        dialog.setDirectory(cdl.InitDir);
    if (!cdl.FileName.isEmpty())
        dialog.selectFile(cdl.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    CommonDialog::Choice choice;
    choice.fileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    choice.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}

} // namespace

CommonDialog::CommonDialog(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("cdl"));
}

QStringList CommonDialog::nameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append(QStringLiteral("%1 (%2)").arg(parts.at(i), QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '))));
    return out;
}

QString CommonDialog::filterExtension(const QString &filter, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    const qsizetype at = qsizetype(index) * 2 - 1;
    if (index < 1 || at >= parts.size())
        return {};
    // The first pattern of the filter, "*.JPG;*.JPEG" giving ".JPG".
    const QString pattern = parts.at(at).section(QLatin1Char(';'), 0, 0).trimmed();
    const QString extension = pattern.mid(1);
    if (!pattern.startsWith(QLatin1String("*.")) || extension.size() < 2 || extension.contains(QLatin1Char('*'))
        || extension.contains(QLatin1Char('?')))
        return {};
    return extension;
}

bool CommonDialog::ShowSave()
{
    for (;;) {
        std::optional<Choice> choice = m_presenter ? m_presenter(m_owner, *this) : showFileDialog(m_owner, *this);
        if (!choice || choice->fileName.isEmpty())
            return !CancelError;
        // "cover" typed with JPG chosen is meant as cover.JPG.
        if (QFileInfo(choice->fileName).suffix().isEmpty() && !choice->fileName.endsWith(QLatin1Char('/'))) {
            const QString extension = filterExtension(Filter, choice->filterIndex);
            if (!extension.isEmpty()) {
                if (choice->fileName.endsWith(QLatin1Char('.')))
                    choice->fileName.chop(1);
                choice->fileName += extension;
            }
        }
        // Replacing a file the user already has is asked first; No goes back
        // to the dialog. A name the owner will refuse anyway is not asked about.
        const QFileInfo existing(choice->fileName);
        if (existing.exists() && (!m_willSave || m_willSave(choice->fileName))) {
            const int answer = MsgBox::show(m_owner,
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing.fileName()),
                MsgBox::YesNo | MsgBox::Exclamation, QStringLiteral("Save As"));
            if (answer != MsgBox::Yes) {
                FileName = choice->fileName;
                FilterIndex = choice->filterIndex;
                continue;
            }
        }
        FileName = choice->fileName;
        FilterIndex = choice->filterIndex;
        return true;
    }
}
