#include "SlotLoader.h"

#include "App.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "PictureLoader.h"
#include "Screen.h"
#include "frmcovercreator.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

struct SlotLoader::Job
{
    QString file;
    CoverKind kind;
    QString moreKey; // a case of the "More" tab instead of `kind`, when not empty
    Done done;
    // Shared with the worker, which may outlive this job (and the window).
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

using Watcher = QFutureWatcher<std::pair<Picture, PictureCodec::Refusal>>;

SlotLoader::SlotLoader(frmcovercreator &window)
    : QObject(&window)
    , m_window(window)
    , m_pool(std::make_unique<QThreadPool>())
{
    // Two at most: a load abandoned while a format that cannot be stopped
    // (a large PNG, say) is still being read does not hold up the next one,
    // and no more than two decodes ever hold memory at once.
    m_pool->setMaxThreadCount(2);
    setLoader({});

    m_progress = new QProgressDialog(&window);
    m_progress->setObjectName(QStringLiteral("loadProgress"));
    m_progress->setWindowTitle(App::Title());
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setRange(0, 0); // no measure of how far: a busy bar
    m_progress->setCancelButtonText(QStringLiteral("Cancel"));
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(INT_MAX); // shown by our own timer, not by its
    m_progress->cancel();                    // it would show itself otherwise
    m_progress->hide();
    connect(m_progress, &QProgressDialog::canceled, this, &SlotLoader::cancel);
    m_showProgress = new QTimer(this);
    m_showProgress->setSingleShot(true);
    m_showProgress->setInterval(CancelAfterMs);
    connect(m_showProgress, &QTimer::timeout, this, [this] {
        if (m_job)
            m_progress->show();
    });
}

SlotLoader::~SlotLoader()
{
    // The window is going: stop the worker, touch none of its controls.
    if (m_job)
        m_job->stop->store(true);
    m_job.reset();
    if (m_busy)
        Screen::setMousePointer(Screen::Default);
    m_pool->clear();    // loads not yet started never start
    m_pool->waitForDone(); // one being decoded notices the stop within a row
}

void SlotLoader::setLoader(Loader loader)
{
    m_loader = loader ? std::move(loader)
                      : Loader([](const QString &file, const QSize &cover, PictureCodec::Refusal *why,
                                  const std::atomic<bool> *stop) { return LoadPicture(file, cover, why, stop); });
}

void SlotLoader::load(const QString &file, CoverKind kind, Done done)
{
    start(file, kind, QString(), m_window.slotFor(kind), std::move(done));
}

void SlotLoader::loadMore(const QString &file, const QString &key, ImageControl *slot, Done done)
{
    start(file, CoverKind::Front, key, slot, std::move(done));
}

void SlotLoader::start(const QString &file, CoverKind kind, const QString &moreKey, ImageControl *slot, Done done)
{
    if (m_job) {
        m_job->stop->store(true);
        m_job.reset(); // its watcher goes with the next event, its result unseen
    }
    // Decoded only as large as the slot shows it, on this screen.
    const QSize cover = slot->size() * slot->devicePixelRatioF();
    auto job = std::make_shared<Job>();
    job->file = file;
    job->kind = kind;
    job->moreKey = moreKey;
    job->done = std::move(done);
    // The watcher goes when its decode ends, whether or not its job still counts.
    auto *watcher = new Watcher(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, weak = std::weak_ptr<Job>(job)] {
        watcher->deleteLater();
        const std::shared_ptr<Job> ended = weak.lock();
        if (ended && ended == m_job)
            finish(watcher->result());
        // otherwise abandoned: a later load, Cancel or the window's end came first
    });
    m_job = job;
    setBusy(true);
    m_progress->setLabelText(QStringLiteral("Loading \u201C%1\u201D...").arg(QFileInfo(file).fileName()));
    m_progress->hide();
    m_showProgress->start();
    watcher->setFuture(QtConcurrent::run(m_pool.get(), [loader = m_loader, file, cover, stop = job->stop] {
        PictureCodec::Refusal why = PictureCodec::Refusal::Stopped;
        Picture picture;
        if (!stop->load())
            picture = loader(file, cover, &why, stop.get());
        return std::make_pair(picture, why);
    }));
}

void SlotLoader::cancel()
{
    if (!m_job)
        return;
    m_job->stop->store(true);
    m_job.reset();
    setBusy(false);
    emit idle();
}

void SlotLoader::finish(const std::pair<Picture, PictureCodec::Refusal> &result)
{
    const std::shared_ptr<Job> done = std::exchange(m_job, {});
    setBusy(false);
    const auto &[picture, why] = result;
    QString refusal;
    if (!picture.isNull() && !done->moreKey.isEmpty())
        m_window.coverSet().putMorePicture(done->moreKey, picture, done->file);
    else if (!picture.isNull())
        m_window.coverSet().putPicture(done->kind, picture, done->file); // one undo step per file loaded
    else
        refusal = PictureCodec::refusalText(QFileInfo(done->file).fileName(),
                                            why == PictureCodec::Refusal::None ? PictureCodec::Refusal::Damaged : why);
    if (done->done)
        done->done(!picture.isNull(), refusal);
    emit idle();
}

void SlotLoader::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // No command starts while a picture is decoded; whatever the load does, they come back.
    m_window.setCommandsEnabled(!busy);
    Screen::setMousePointer(busy ? Screen::Hourglass : Screen::Default);
    if (!busy) {
        m_showProgress->stop();
        m_progress->hide();
    }
}
