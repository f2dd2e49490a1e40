#pragma once

#include "CoverCatalogue.h"
#include "PictureCodec.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <utility>
#include <functional>
#include <memory>

class ImageControl;
class Picture;
class QProgressDialog;
class QSize;
class QThreadPool;
class QTimer;
class frmcovercreator;

// Loads a picture file into a cover slot without stopping the window: the
// file is read and decoded on a worker thread while the window repaints and
// answers, with the hourglass on and the toolbar and menus off as long as a
// load runs. After a second a small "Loading ..." window offers Cancel. A
// later load abandons an earlier one still running, and so do Cancel and a
// closing window: an abandoned load's picture never lands in a slot.
class SlotLoader : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<Picture(const QString &file, const QSize &screenCover, PictureCodec::Refusal *why,
                                         const std::atomic<bool> *stop)>;
    // How a load that ran to its end came out: whether the picture went into
    // the slot, and if not, the sentence that says why ("“a.jpg” was not
    // loaded: damaged or cut off.").
    using Done = std::function<void(bool loaded, const QString &refusal)>;

    explicit SlotLoader(frmcovercreator &window);
    ~SlotLoader() override;

    // What reads a picture file; LoadPicture unless replaced (tests watch the load).
    void setLoader(Loader loader);

    // Starts reading `file` for `kind`'s slot, as large as the slot shows it.
    // When it ends, the picture goes into the cover set as one undo step
    // (or the slot stays as it was) and `done` runs; not when abandoned.
    void load(const QString &file, CoverKind kind, Done done = {});
    // The same for the case chosen on the "More" tab, shown in `slot`.
    void loadMore(const QString &file, const QString &key, ImageControl *slot, Done done = {});
    // Abandons the load that runs, if any: the slot stays as it was.
    void cancel();
    bool isLoading() const { return m_job != nullptr; }

    // The window that offers Cancel during a long load.
    QProgressDialog *progress() const { return m_progress; }
    static constexpr int CancelAfterMs = 1000;

signals:
    // A load ended, was cancelled or was abandoned, and none runs now.
    void idle();

private:
    struct Job;
    void start(const QString &file, CoverKind kind, const QString &moreKey, ImageControl *slot, Done done);
    void finish(const std::pair<Picture, PictureCodec::Refusal> &result);
    void setBusy(bool busy);

    frmcovercreator &m_window;
    Loader m_loader;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<Job> m_job; // the load that runs; null when none
    QProgressDialog *m_progress = nullptr;
    QTimer *m_showProgress = nullptr;
    bool m_busy = false;
};
