#pragma once

#include <QImage>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Passes strips of decoded rows from the decoder to a thread of its own that
// does the rest of the work on them (narrowing, folding, encoding), so that
// decoding the next strip overlaps with working on the last. A few strip
// buffers go round between the two; neither waits unless it is that far ahead.
class StripPipeline
{
public:
    // Works on one strip's first `rows` rows; false when it wants no more.
    using Work = std::function<bool(const QImage &strip, int rows)>;

    StripPipeline(const QSize &stripSize, int buffers, Work work);
    // Stops the worker at once: strips not yet worked on are dropped.
    ~StripPipeline();
    StripPipeline(const StripPipeline &) = delete;
    StripPipeline &operator=(const StripPipeline &) = delete;

    // False when the strip buffers could not be had.
    bool isValid() const { return !m_buffers.empty(); }
    // A strip to fill; null once the work has stopped.
    QImage *nextFree();
    void submit(QImage *strip, int rows);
    // Waits until every strip handed over is worked on; false when the work
    // stopped early.
    bool finish();

private:
    void run();

    std::vector<QImage> m_buffers;
    Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QImage *> m_free;
    std::deque<std::pair<QImage *, int>> m_full;
    bool m_closing = false;
    bool m_cancelled = false;
    bool m_stopped = false;
    bool m_inline = false; // no thread could be started: the work is done in submit()
    std::thread m_thread;
};
