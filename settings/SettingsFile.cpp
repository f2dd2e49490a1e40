#include "SettingsFile.h"

#include "SettingsLocation.h"

#include "App.h"
#include "CheckBox.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "MsgBox.h"
#include "PrivateProfile.h"
#include "SSTab.h"
#include "Volumes.h"
#include "PrintGroups.h"
#include "CoverSet.h"

#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString Section = QStringLiteral("MAIN");
constexpr int BufferSize = 2000;

// The value is what comes before the first NUL the profile call left in the buffer.
QString beforeNul(const QString &buffer)
{
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

class Reader
{
public:
    explicit Reader(const SettingsFile::Controls &form)
        : m_form(form)
        , m_buffer(BufferSize, QLatin1Char('*'))
        , m_file(SettingsLocation::readPath())
    {
    }

    // Every value passes through Text1, which keeps the text before the NUL.
    QString read(const QString &key)
    {
        Profile::GetPrivateProfileString(Section, key, QString(), m_buffer, BufferSize, m_file);
        m_form.text1->setText(beforeNul(m_buffer));
        return m_form.text1->text();
    }

private:
    const SettingsFile::Controls &m_form;
    QString m_buffer;
    const QString m_file;
};

int tabFrom(const QString &value)
{
    static const QStringList accepted = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
    };
    const qsizetype index = accepted.indexOf(value);
    return index < 0 ? 0 : int(index);
}

// The tab as the file numbers it: the eight kinds, then the Scan tab.
std::optional<CoverKind> kindOfTab(int tab)
{
    if (tab < 0 || tab >= CoverCatalogue::KindCount)
        return std::nullopt;
    return CoverCatalogue::kinds()[size_t(tab)];
}

int boxValueFrom(const QString &value)
{
    return value == QLatin1String("1") ? 1 : 0;
}

void fallback(const SettingsFile::Controls &form)
{
    // A portable copy opens in its own folder; an installed one in the
    // user's pictures, not among the program's files.
    const QString first = SettingsLocation::firstFolder();
    const QString firstDrive = Volumes::containing(first, Volumes::list()).mountPoint;
    form.drives->setDrive(firstDrive);
    // The folder exists as a rule; should it have gone, the drive's root
    // still gives the lists a folder that exists.
    if (!form.dirs->setPath(first) && !form.dirs->setPath(firstDrive))
        form.dirs->setPath(QDir::rootPath());
    form.set->setActiveKind(CoverKind::Front);
    // Seven boxes, Front to DS: SLIM keeps its value unless their rules change it.
    for (int number = 1; number <= 7; ++number)
        form.set->setTicked(CoverCatalogue::kinds()[size_t(number - 1)], false);
}

// The program only ever writes ticks the rules allow together, and restoring
// those reproduces their state. A hand-edited file with covers that may not
// be printed together is resolved by the rules' nested runs, which for most
// such files leave boxes disabled that the ticks do not call for, at worst
// every box disabled with nothing ticked and Print enabled: a window in which
// no cover can be chosen. The ticks stay as the rules left them; the enabled
// flags and Print are brought in line with them, which changes nothing after
// a file the program wrote.
void settleBoxes(const SettingsFile::Controls &form)
{
    QList<CoverKind> ticked = form.set->ticked();
    if (!PrintGroups::mayPrintTogether(ticked)) {
        // Not left by the rules as they stand; choose nothing rather than guess.
        for (CoverKind kind : CoverCatalogue::kinds())
            form.set->setTicked(kind, false);
        ticked.clear();
    }
    const bool alone = ticked.size() == 1 && !PrintGroups::isCdInsert(ticked.front());
    for (CoverKind kind : CoverCatalogue::kinds()) {
        CheckBox *box = form.boxes[size_t(CoverCatalogue::index(kind))];
        bool enabled = true;
        if (alone)
            enabled = form.set->isTicked(kind);
        else if (!ticked.isEmpty())
            enabled = PrintGroups::isCdInsert(kind);
        box->setEnabled(enabled);
    }
    form.print->setEnabled(!ticked.isEmpty());
}

void restore(const SettingsFile::Controls &form)
{
    Reader reader(form);

    form.set->setActiveKind(kindOfTab(tabFrom(reader.read(QStringLiteral("Tab")))));

    // Each tick goes to the set and from it to its box, whose rule runs.
    for (CoverKind kind : CoverCatalogue::kinds())
        form.set->setTicked(kind, boxValueFrom(reader.read(CoverCatalogue::info(kind).SettingsKey())) == 1);

    if (!form.drives->setDrive(reader.read(QStringLiteral("Drive")))) {
        fallback(form);
        return;
    }
    if (!form.dirs->setPath(reader.read(QStringLiteral("Dir"))))
        fallback(form);
}

} // namespace

namespace SettingsFile {

QString FilePath()
{
    return SettingsLocation::writePath();
}

void readini(const Controls &form)
{
    // A write killed half-way leaves its file aside; one older than this
    // start that no running copy is writing is only clutter.
    const QDateTime start = QDateTime::currentDateTime();
    Profile::RemoveStaleWrites(SettingsLocation::writePath(), start);
    if (SettingsLocation::readPath() != SettingsLocation::writePath())
        Profile::RemoveStaleWrites(SettingsLocation::readPath(), start);
    restore(form);
    settleBoxes(form);
}

void writeini(const Controls &form)
{
    // One write for all keys, under the profile's lock: another copy closing
    // at the same moment keeps its keys or has them replaced, never mixed.
    // A folder without write access or a full disk leaves the old file; the
    // user is told, once, as the program closes.
    QList<std::pair<QString, QString>> entries;
    entries.append({QStringLiteral("Drive"), form.drives->Drive()});
    entries.append({QStringLiteral("Dir"), form.dirs->Path()});
    const std::optional<CoverKind> active = form.set->activeKind();
    entries.append({QStringLiteral("Tab"), QString::number(active ? CoverCatalogue::index(*active) : CoverCatalogue::ScanTab)});
    for (CoverKind kind : CoverCatalogue::kinds())
        entries.append({CoverCatalogue::info(kind).SettingsKey(), QString::number(form.set->isTicked(kind) ? 1 : 0)});
    if (!Profile::WritePrivateProfileStrings(Section, entries, FilePath())) {
        const QString why = Profile::LastWriteError();
        if (!why.isEmpty())
            MsgBox::show(form.print ? form.print->window() : nullptr,
                         QStringLiteral("Kovra 2 could not save its settings: %1.").arg(why),
                         MsgBox::Exclamation | MsgBox::OKOnly, App::Title());
    }
}

} // namespace SettingsFile
