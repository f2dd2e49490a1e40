#include "CoverSetFiles.h"

#include "BusyWindow.h"
#include "CoverSet.h"
#include "CoverSetFile.h"
#include "ImageControl.h"
#include "MsgBox.h"
#include "PictureLoader.h"
#include "SSTab.h"
#include "SlotPictures.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

namespace {

const QString AppTitle = QStringLiteral("Kovra 2");
const QString Filter = QStringLiteral("Kovra 2 cover sets (*.kovra)");
const QString Suffix = QStringLiteral("kovra");
// Where a recovery copy says which file its work belongs to; taken out again
// when the copy is opened, so it never reaches a saved set.
const QString RecoveryOfKey = QStringLiteral("recoveryOf");

QString quoted(const QString &path)
{
    return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
}

QString openDialog(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString saveDialog(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Suffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

// A set as a file stores it: each picture named by its file's name only.
CoverSetContents forFile(const CoverSet &set)
{
    CoverSetContents contents = set.contents();
    for (CoverSetEntry &entry : contents.covers)
        entry.picture.originalName = QFileInfo(entry.picture.originalName).fileName();
    return contents;
}

} // namespace

CoverSetFiles::CoverSetFiles(frmcovercreator &window, QMenu *fileMenu, Dialogs dialogs)
    : QObject(&window)
    , m_window(window)
    , m_dialogs(std::move(dialogs))
{
    setObjectName(QStringLiteral("CoverSetFiles"));
    if (!m_dialogs.openFile)
        m_dialogs.openFile = openDialog;
    if (!m_dialogs.saveFile)
        m_dialogs.saveFile = saveDialog;
    buildMenu(fileMenu);

    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setObjectName(QStringLiteral("recoveryTimer"));
    m_recoveryTimer->setSingleShot(true);
    m_recoveryTimer->setInterval(RecoveryDelayMs);
    connect(m_recoveryTimer, &QTimer::timeout, this, &CoverSetFiles::writeRecovery);

    CoverSet &set = window.coverSet();
    connect(&set, &CoverSet::changed, this, &CoverSetFiles::changed);
    connect(&set, &CoverSet::modifiedChanged, this, [this](bool modified) {
        updateCaption();
        if (modified && !m_recoveryTimer->isActive())
            m_recoveryTimer->start();
        if (!modified) {
            // Back to what is on disk (saved, opened, or undone to it): nothing to recover.
            m_recoveryTimer->stop();
            m_recovery.remove();
        }
    });
    connect(&set, &CoverSet::fileNameChanged, this, &CoverSetFiles::updateCaption);

}

void CoverSetFiles::watchDrops()
{
    if (m_watchingDrops)
        return;
    m_watchingDrops = true;
    // A set dropped anywhere on the window opens. The slots and tabs exist
    // only once the window is built, and these filters go in after the
    // picture drops', so they see a set first.
    m_window.setAcceptDrops(true);
    m_window.installEventFilter(this);
    for (CoverKind kind : CoverCatalogue::kinds())
        m_window.slotFor(kind)->installEventFilter(this);
    m_window.SSTab1()->tabBar()->installEventFilter(this);
}

CoverSetFiles::~CoverSetFiles() = default;

void CoverSetFiles::wire(MainWindowHooks &hooks, const QStringList &startFiles, Dialogs dialogs)
{
    hooks.addDocumentMenuItems = [dialogs](frmcovercreator &window, QMenu *fileMenu) {
        new CoverSetFiles(window, fileMenu, dialogs);
    };
    hooks.afterLoad = [startFiles](frmcovercreator &window) {
        if (CoverSetFiles *files = of(window))
            files->afterLoad(startFiles);
    };
    hooks.mayClose = [](frmcovercreator &window) {
        CoverSetFiles *files = of(window);
        return !files || files->mayClose();
    };
}

CoverSetFiles *CoverSetFiles::of(const frmcovercreator &window)
{
    return window.findChild<CoverSetFiles *>(QStringLiteral("CoverSetFiles"), Qt::FindDirectChildrenOnly);
}

void CoverSetFiles::buildMenu(QMenu *fileMenu)
{
    // Before Print, then a separator; only these items have shortcuts.
    QAction *before = fileMenu->actions().isEmpty() ? nullptr : fileMenu->actions().first();
    struct Item { const char *caption; const char *name; QKeySequence keys; bool (CoverSetFiles::*command)(); };
    const Item items[] = {
        {"New Cover Set", "newCoverSet", QKeySequence(Qt::CTRL | Qt::Key_N), &CoverSetFiles::newSet},
        {"Open Cover Set...", "openCoverSet", QKeySequence(Qt::CTRL | Qt::Key_O), &CoverSetFiles::open},
        {"Save Cover Set", "saveCoverSet", QKeySequence(Qt::CTRL | Qt::Key_S), &CoverSetFiles::save},
        {"Save Cover Set As...", "saveCoverSetAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         &CoverSetFiles::saveAs},
    };
    for (const Item &item : items) {
        auto *action = new QAction(QString::fromLatin1(item.caption), fileMenu);
        action->setObjectName(QString::fromLatin1(item.name));
        action->setShortcut(item.keys);
        // The menu bar is off while a picture loads; the shortcuts must be too.
        action->setShortcutContext(Qt::WindowShortcut);
        const auto command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
        fileMenu->insertAction(before, action);
        m_window.addAction(action);
    }
    m_recentMenu = new QMenu(QStringLiteral("Recent Cover Sets"), fileMenu);
    m_recentMenu->setObjectName(QStringLiteral("recentCoverSets"));
    m_recentMenu->menuAction()->setObjectName(QStringLiteral("recentCoverSetsMenu"));
    fileMenu->insertMenu(before, m_recentMenu);
    QAction *line = fileMenu->insertSeparator(before);
    line->setObjectName(QStringLiteral("lineCoverSets"));
    fillRecentMenu();
}

void CoverSetFiles::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList files = m_recent.files();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        // The number is the item's key; the folder tells two of one name apart.
        QAction *action = m_recentMenu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(QFileInfo(path).fileName()).replace(QLatin1Char('&'), QStringLiteral("&&"))));
        action->setData(path);
        action->setToolTip(path);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    m_recentMenu->menuAction()->setEnabled(!files.isEmpty());
}

void CoverSetFiles::updateCaption()
{
    const CoverSet &set = m_window.coverSet();
    if (!m_named) {
        m_window.setWindowTitle(AppTitle);
        return;
    }
    m_window.setWindowTitle((set.isModified() ? QStringLiteral("*") : QString()) + set.displayName()
                            + QStringLiteral(" - ") + AppTitle);
}

QString CoverSetFiles::startFolder() const
{
    const QString file = m_window.coverSet().fileName();
    if (!file.isEmpty())
        return QFileInfo(file).absolutePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool CoverSetFiles::maySetAside()
{
    CoverSet &set = m_window.coverSet();
    if (!m_named || !set.isModified())
        return true;
    const int answer = MsgBox::show(&m_window, QStringLiteral("Save changes to %1?").arg(set.displayName()),
                                    MsgBox::SaveDontSaveCancel | MsgBox::Exclamation, AppTitle);
    if (answer == MsgBox::Yes)
        return save();
    return answer == MsgBox::No;
}

bool CoverSetFiles::mayClose()
{
    if (!maySetAside())
        return false;
    // A normal exit: whatever was not saved was let go on purpose.
    m_recoveryTimer->stop();
    m_recovery.remove();
    return true;
}

bool CoverSetFiles::newSet()
{
    if (!maySetAside())
        return false;
    CoverSet &set = m_window.coverSet();
    CoverSetContents empty;
    // Each kind starts with the fit mode the user chose for it last.
    for (CoverKind kind : CoverCatalogue::kinds()) {
        CoverSetEntry entry;
        entry.fit = CoverSet::fitKey(m_window.slotPictures() ? m_window.slotPictures()->settings().mode(kind)
                                                             : FitMode::Stretch);
        empty.covers.insert(CoverCatalogue::info(kind).SettingsKey(), entry);
    }
    // The tab stays where it is.
    const std::optional<CoverKind> active = set.activeKind();
    empty.active = active ? CoverCatalogue::info(*active).SettingsKey() : QString();
    set.loadContents(empty);
    set.setFileName(QString());
    m_named = true;
    updateCaption();
    return true;
}

bool CoverSetFiles::open()
{
    if (!maySetAside())
        return false;
    const QString path = m_dialogs.openFile(&m_window, QStringLiteral("Open Cover Set"), startFolder(), Filter);
    if (path.isEmpty())
        return false;
    return openFile(path);
}

bool CoverSetFiles::openFile(const QString &path)
{
    CoverSet &set = m_window.coverSet();
    const QString title = QStringLiteral("Open Cover Set");
    CoverSetFile::Opened opened;
    QStringList skipped;
    bool loaded = false;
    {
        const BusyWindow busy(m_window);
        opened = CoverSetFile::read(path);
        if (opened.ok()) {
            opened.contents.extra.remove(RecoveryOfKey);
            loaded = set.loadContents(opened.contents, &skipped);
        }
    }
    if (!opened.ok() || !loaded) {
        QString why = opened.error;
        if (why.isEmpty()) {
            QStringList items;
            for (const CoverSetFile::Skipped &s : opened.skipped)
                items.append(s.text());
            items += skipped;
            why = QStringLiteral("none of its pictures could be used (%1)").arg(items.join(QStringLiteral("; ")));
        }
        MsgBox::show(&m_window, QStringLiteral("%1 could not be opened: %2.").arg(quoted(path), why),
                     MsgBox::Critical | MsgBox::OKOnly, title);
        return false;
    }
    set.setFileName(QFileInfo(path).absoluteFilePath());
    m_named = true;
    m_recent.add(path);
    fillRecentMenu();
    updateCaption();

    QStringList left;
    for (const CoverSetFile::Skipped &s : opened.skipped)
        left.append(s.text());
    left += skipped;
    if (!left.isEmpty())
        MsgBox::show(&m_window,
                     QStringLiteral("%1 was opened without what could not be used:\n%2")
                         .arg(quoted(path), left.join(QLatin1Char('\n'))),
                     MsgBox::Exclamation | MsgBox::OKOnly, title);
    return true;
}

void CoverSetFiles::openRecent(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_recent.remove(path);
        fillRecentMenu();
        MsgBox::show(&m_window,
                     QStringLiteral("%1 is no longer there, so it was taken off the recent cover sets.\n(%2)")
                         .arg(quoted(path), path),
                     MsgBox::Exclamation | MsgBox::OKOnly, QStringLiteral("Recent Cover Sets"));
        return;
    }
    if (maySetAside())
        openFile(path);
}

bool CoverSetFiles::save()
{
    const QString file = m_window.coverSet().fileName();
    return file.isEmpty() ? saveAs() : saveTo(file);
}

bool CoverSetFiles::saveAs()
{
    const CoverSet &set = m_window.coverSet();
    const QString start = QDir(startFolder()).filePath(set.displayName().endsWith(QLatin1String(".kovra"))
                                                           ? set.displayName()
                                                           : set.displayName() + QStringLiteral(".kovra"));
    QString path = m_dialogs.saveFile(&m_window, QStringLiteral("Save Cover Set As"), start, Filter);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kovra");
    return saveTo(path);
}

bool CoverSetFiles::saveTo(const QString &path)
{
    CoverSet &set = m_window.coverSet();
    CoverSetFile::Saved saved;
    {
        const BusyWindow busy(m_window);
        saved = CoverSetFile::write(path, forFile(set));
    }
    if (!saved.ok()) {
        MsgBox::show(&m_window, QStringLiteral("%1 was not saved: %2. The file as it was is kept.").arg(quoted(path), saved.error),
                     MsgBox::Critical | MsgBox::OKOnly, QStringLiteral("Save Cover Set"));
        return false;
    }
    m_named = true;
    set.setFileName(QFileInfo(path).absoluteFilePath());
    set.markClean();
    m_recoveryTimer->stop();
    m_recovery.remove();
    m_recent.add(path);
    fillRecentMenu();
    updateCaption();
    return true;
}

void CoverSetFiles::setRecoveryDelay(int ms)
{
    m_recoveryTimer->setInterval(ms);
}

void CoverSetFiles::changed()
{
    // At most one copy per delay after a change: the first change starts the
    // clock, later ones ride along.
    if (m_window.coverSet().isModified() && !m_recoveryTimer->isActive())
        m_recoveryTimer->start();
}

void CoverSetFiles::writeRecovery()
{
    CoverSet &set = m_window.coverSet();
    if (!set.isModified())
        return;
    // Encoding a pasted or scanned picture takes long for a large one: that
    // too is left to the worker, so typing never waits for it.
    CoverSetContents contents = set.contents(CoverSet::Pixels::LeftOut);
    QMap<QString, RecoveryCopy::PixelPicture> pixels;
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const Picture picture = set.picture(kind);
        if (!picture.isNull() && picture.encoded().isEmpty())
            pixels.insert(CoverCatalogue::info(kind).SettingsKey(), {picture.fullImage(), set.pictureName(kind)});
    }
    if (!set.fileName().isEmpty())
        contents.extra.insert(RecoveryOfKey, set.fileName());
    // The one before is still being written: try again after the next delay.
    if (!m_recovery.writeInBackground(contents, pixels))
        m_recoveryTimer->start();
}

void CoverSetFiles::afterLoad(const QStringList &startFiles)
{
    watchDrops();
    offerRecovery();
    openFromOutside(startFiles);
}

void CoverSetFiles::offerRecovery()
{
    std::optional<RecoveryCopy::Orphan> orphan = RecoveryCopy::findOrphan();
    if (!orphan)
        return;
    const int answer = MsgBox::show(&m_window,
                                    QStringLiteral("Kovra 2 closed before your covers were saved. Open them again?"),
                                    MsgBox::YesNo | MsgBox::Question, AppTitle);
    if (answer != MsgBox::Yes) {
        RecoveryCopy::drop(*orphan);
        return;
    }
    CoverSet &set = m_window.coverSet();
    CoverSetFile::Opened opened;
    QStringList skipped;
    bool loaded = false;
    {
        const BusyWindow busy(m_window);
        opened = CoverSetFile::read(orphan->path);
        if (opened.ok()) {
            const QString of = opened.contents.extra.take(RecoveryOfKey).toString();
            loaded = set.loadContents(opened.contents, &skipped);
            if (loaded)
                set.setFileName(of);
        }
    }
    if (!loaded) {
        MsgBox::show(&m_window,
                     QStringLiteral("The covers could not be opened again: %1.")
                         .arg(opened.ok() ? QStringLiteral("none of the pictures could be used") : opened.error),
                     MsgBox::Critical | MsgBox::OKOnly, AppTitle);
        RecoveryCopy::drop(*orphan);
        return;
    }
    // Still unsaved work, now this run's: caption, question and copy follow.
    m_named = true;
    set.markUnsaved();
    updateCaption();
    if (!m_recovery.adopt(*orphan))
        writeRecovery();
}

bool CoverSetFiles::isCoverSetFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(Suffix, Qt::CaseInsensitive) == 0)
        return true;
    // A set renamed without its extension is still told by its first bytes,
    // as the desktop tells it: the stored "mimetype" entry at offset 30.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(38 + qstrlen(CoverSetFile::MimeType));
    return head.startsWith("PK\x03\x04") && head.mid(30, 8) == "mimetype"
           && head.mid(38) == CoverSetFile::MimeType;
}

bool CoverSetFiles::loadPicture(const QString &path)
{
    CoverSet &set = m_window.coverSet();
    // The Scan tab's slot takes only scans: a picture goes to Front then.
    const CoverKind kind = set.activeKind().value_or(CoverKind::Front);
    set.setActiveKind(kind);
    ImageControl *slot = m_window.slotFor(kind);
    PictureCodec::Refusal why = PictureCodec::Refusal::None;
    Picture picture;
    {
        const BusyWindow busy(m_window);
        picture = LoadPicture(path, slot->size() * slot->devicePixelRatioF(), &why);
    }
    if (picture.isNull()) {
        slot->showNotice(PictureCodec::refusalText(QFileInfo(path).fileName(),
                                                   why == PictureCodec::Refusal::None ? PictureCodec::Refusal::Damaged : why));
        return false;
    }
    set.putPicture(kind, picture, QFileInfo(path).absoluteFilePath());
    return true;
}

void CoverSetFiles::openFromOutside(const QStringList &files)
{
    QString setFile;
    QString pictureFile;
    QStringList left;
    for (const QString &file : files) {
        if (!QFileInfo::exists(file)) {
            MsgBox::show(&m_window, QStringLiteral("%1 could not be opened: there is no such file.").arg(quoted(file)),
                         MsgBox::Critical | MsgBox::OKOnly, AppTitle);
            continue;
        }
        QString &slot = isCoverSetFile(file) ? setFile : pictureFile;
        if (slot.isEmpty())
            slot = file;
        else
            left.append(QFileInfo(file).fileName());
    }
    // A set first, then a picture into the slot of the tab it opens at.
    if (!setFile.isEmpty() && maySetAside())
        openFile(setFile);
    if (!pictureFile.isEmpty())
        loadPicture(pictureFile);
    if (!left.isEmpty())
        MsgBox::show(&m_window,
                     QStringLiteral("Kovra 2 opens one cover set and one picture at a time; these were left: %1.")
                         .arg(left.join(QStringLiteral(", "))),
                     MsgBox::Information | MsgBox::OKOnly, AppTitle);
}

QString CoverSetFiles::dropped(const QEvent *event)
{
    const auto *drop = static_cast<const QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return {};
    const QString path = data->urls().first().toLocalFile();
    return isCoverSetFile(path) ? path : QString();
}

bool CoverSetFiles::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    const QString path = dropped(event);
    if (path.isEmpty())
        return QObject::eventFilter(watched, event); // a picture: the slot's business
    auto *drop = static_cast<QDropEvent *>(event);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opened once the drop is over, so the dragging program is not kept waiting on a question.
        QTimer::singleShot(0, this, [this, path] {
            if (maySetAside())
                openFile(path);
        });
    }
    return true;
}
