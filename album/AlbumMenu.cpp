#include "AlbumMenu.h"

#include "AlbumFill.h"
#include "AlbumFolderReader.h"
#include "CoverSet.h"
#include "MusicBrainzClient.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString albumCaption()
{
    return QStringLiteral("Kovra 2");
}

// One line a release, so that pressings of the same album can be told apart.
std::optional<int> askRelease(QWidget *parent, const QList<MusicBrainzRelease> &releases)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choose the Release"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("The disc belongs to these releases; choose yours:"), &dialog));
    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("releases"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Country"),
                           QStringLiteral("Year"), QStringLiteral("Label")});
    for (const MusicBrainzRelease &r : releases)
        list->addTopLevelItem(new QTreeWidgetItem({r.title, r.artist, r.country, r.year(), r.label}));
    list->setCurrentItem(list->topLevelItem(0));
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(640, 320);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->indexOfTopLevelItem(list->currentItem());
}

std::optional<int> askDisc(QWidget *parent, const AlbumInfo &album)
{
    QStringList items{QStringLiteral("All discs")};
    for (const DiscInfo &disc : album.discs)
        items.append(disc.title.isEmpty() ? QStringLiteral("Disc %1").arg(disc.number)
                                          : QStringLiteral("Disc %1: %2").arg(disc.number).arg(disc.title));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QStringLiteral("Choose the Disc"),
        QStringLiteral("\u201C%1\u201D has %2 discs. Which should the covers show?").arg(album.title).arg(album.discs.size()),
        items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    const qsizetype index = items.indexOf(chosen);
    return index <= 0 ? 0 : album.discs[index - 1].number;
}

} // namespace

AlbumMenu::AlbumMenu(QWidget &window, CoverSet &set, QMenu *fileMenu)
    : QObject(&window), m_window(window), m_set(set)
{
    tell = [this](const QString &message) { QMessageBox::warning(&m_window, albumCaption(), message); };
    chooseDisc = [this](const AlbumInfo &album) { return askDisc(&m_window, album); };
    chooseRelease = [this](const QList<MusicBrainzRelease> &releases) { return askRelease(&m_window, releases); };
    chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(&m_window, QStringLiteral("Open Album Folder"));
    };
    readDrive = [] { return DiscIdReader::readDriveLater(); };
    onlineSettings = [] { return OnlineSettings::read(); };

    if (fileMenu) {
        // A group of their own above Exit's separator, after the printing items.
        QAction *before = nullptr;
        for (QAction *a : fileMenu->actions())
            if (a->objectName() == QLatin1String("lineage2"))
                before = a;
        auto *line = new QAction(fileMenu);
        line->setSeparator(true);
        line->setObjectName(QStringLiteral("albumLine"));
        m_openFolder = new QAction(QStringLiteral("Open &Album Folder..."), fileMenu);
        m_openFolder->setObjectName(QStringLiteral("openAlbumFolder"));
        m_readDisc = new QAction(QStringLiteral("Read &Disc..."), fileMenu);
        m_readDisc->setObjectName(QStringLiteral("readDisc"));
        fileMenu->insertActions(before, {line, m_openFolder, m_readDisc});
        connect(m_openFolder, &QAction::triggered, this, &AlbumMenu::pickFolder);
        connect(m_readDisc, &QAction::triggered, this, &AlbumMenu::readDisc);
    }
}

AlbumMenu::~AlbumMenu()
{
    if (m_job)
        m_job->cancel();
}

bool AlbumMenu::isBusy() const
{
    return m_busy;
}

void AlbumMenu::pickFolder()
{
    if (m_busy)
        return;
    const QString folder = chooseFolder();
    if (!folder.isEmpty())
        openFolder(folder);
}

bool AlbumMenu::openFolder(const QString &folder)
{
    if (m_busy)
        return false;
    if (!m_job) {
        m_job = std::make_unique<AlbumFolderJob>();
        connect(m_job.get(), &AlbumFolderJob::progress, this, [this](int done, int total) {
            if (m_progress) {
                m_progress->setMaximum(total);
                m_progress->setValue(done);
            }
        });
        connect(m_job.get(), &AlbumFolderJob::finished, this, &AlbumMenu::folderRead);
    }
    if (!m_job->start(folder))
        return false;
    m_busy = true;
    showProgress(QStringLiteral("Reading the album in %1...").arg(folder), 0, [this] { m_job->cancel(); });
    return true;
}

void AlbumMenu::folderRead(const AlbumRead &result)
{
    endProgress();
    if (result.cancelled)
        return finish(false);
    if (!result.ok) {
        tell(result.error);
        return finish(false);
    }
    finish(fill(result.album, true));
}

bool AlbumMenu::fill(const AlbumInfo &read, bool askDisc)
{
    AlbumInfo album = read;
    if (askDisc && album.discs.size() > 1) {
        const std::optional<int> disc = chooseDisc(album);
        if (!disc)
            return false;
        if (*disc > 0)
            album = album.onlyDisc(*disc);
    }
    QStringList refused;
    if (!AlbumFill::apply(m_set, album, &refused)) {
        tell(QStringLiteral("The album gives no words and no pictures for the covers."));
        return false;
    }
    QStringList notes = refused;
    notes += album.warnings;
    if (!notes.isEmpty())
        tell(QStringLiteral("The covers were filled from \u201C%1\u201D, but:\n%2")
                 .arg(album.title, notes.join(QLatin1Char('\n'))));
    return true;
}

bool AlbumMenu::readDisc()
{
    if (m_busy)
        return false;
    m_busy = true;
    auto *watcher = new QFutureWatcher<DiscToc>(this);
    const int run = m_run;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        // A cancelled read of the drive ends, unseen, when the drive answers.
        if (run != m_run)
            return;
        discRead(watcher->result());
    });
    showProgress(QStringLiteral("Reading the disc in the drive..."), 0, [this] { finish(false); });
    watcher->setFuture(readDrive());
    return true;
}

void AlbumMenu::discRead(const DiscToc &toc)
{
    if (!toc.ok) {
        endProgress();
        tell(toc.error.isEmpty() ? QStringLiteral("The disc in the drive cannot be read.") : toc.error);
        return finish(false);
    }
    m_client = std::make_unique<MusicBrainzClient>(onlineSettings());
    connect(m_client.get(), &MusicBrainzClient::releasesFound, this, &AlbumMenu::releasesFound);
    connect(m_client.get(), &MusicBrainzClient::albumReady, this, &AlbumMenu::albumFetched);
    connect(m_client.get(), &MusicBrainzClient::failed, this, &AlbumMenu::lookupFailed);
    connect(m_client.get(), &MusicBrainzClient::status, this, [this](const QString &message) {
        if (m_progress)
            m_progress->setLabelText(message);
    });
    endProgress();
    showProgress(QStringLiteral("Looking the disc up..."), 0, [this] {
        m_client->cancel();
        finish(false);
    });
    m_client->lookUpDisc(toc.id);
}

void AlbumMenu::releasesFound(const QList<MusicBrainzRelease> &releases)
{
    endProgress();
    std::optional<int> chosen = releases.size() == 1 ? std::optional<int>(0) : chooseRelease(releases);
    if (!chosen || *chosen < 0 || *chosen >= releases.size())
        return finish(false);
    showProgress(QStringLiteral("Fetching \u201C%1\u201D and its pictures...").arg(releases[*chosen].title), 0, [this] {
        m_client->cancel();
        finish(false);
    });
    m_client->fetchAlbum(releases[*chosen]);
}

void AlbumMenu::albumFetched(const AlbumInfo &album)
{
    endProgress();
    finish(fill(album, false));
}

void AlbumMenu::lookupFailed(const QString &message)
{
    endProgress();
    tell(message);
    finish(false);
}

void AlbumMenu::showProgress(const QString &label, int maximum, const std::function<void()> &onCancel)
{
    endProgress();
    auto *dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, maximum, &m_window);
    dialog->setObjectName(QStringLiteral("albumProgress"));
    dialog->setWindowTitle(albumCaption());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // A quick read never shows it.
    dialog->setMinimumDuration(400);
    connect(dialog, &QProgressDialog::canceled, this, onCancel);
    m_progress = dialog;
}

void AlbumMenu::endProgress()
{
    if (m_progress) {
        m_progress->disconnect(this);
        m_progress->hide();
        m_progress->deleteLater();
    }
    m_progress = nullptr;
}

void AlbumMenu::finish(bool filled)
{
    endProgress();
    m_busy = false;
    ++m_run;
    emit done(filled);
}
