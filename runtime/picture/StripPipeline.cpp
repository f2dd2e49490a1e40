#include "StripPipeline.h"

#include <system_error>

StripPipeline::StripPipeline(const QSize &stripSize, int buffers, Work work)
    : m_work(std::move(work))
{
    for (int i = 0; i < buffers; ++i) {
        QImage strip(stripSize, QImage::Format_RGB32);
        if (strip.isNull()) {
            m_buffers.clear();
            return;
        }
        m_buffers.push_back(std::move(strip));
    }
    for (QImage &strip : m_buffers)
        m_free.push_back(&strip);
    try {
        m_thread = std::thread(&StripPipeline::run, this);
    } catch (const std::system_error &) {
        m_inline = true;
    }
}

StripPipeline::~StripPipeline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QImage *StripPipeline::nextFree()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_free.empty() || m_stopped; });
    if (m_stopped)
        return nullptr;
    QImage *strip = m_free.front();
    m_free.pop_front();
    return strip;
}

void StripPipeline::submit(QImage *strip, int rows)
{
    if (m_inline) {
        if (!m_stopped && !m_work(*strip, rows))
            m_stopped = true;
        m_free.push_back(strip);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_full.emplace_back(strip, rows);
    }
    m_changed.notify_all();
}

bool StripPipeline::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return !m_stopped;
}

void StripPipeline::run()
{
    for (;;) {
        std::pair<QImage *, int> next;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_cancelled || !m_full.empty() || m_closing; });
            if (m_cancelled || m_full.empty())
                return; // cancelled, or closing with nothing left
            next = m_full.front();
            m_full.pop_front();
        }
        // Once stopped, strips still coming are only given back.
        const bool ok = !m_stopped && m_work(*next.first, next.second);
        {
            const std::lock_guard lock(m_mutex);
            if (!ok)
                m_stopped = true;
            m_free.push_back(next.first);
        }
        m_changed.notify_all();
    }
}
