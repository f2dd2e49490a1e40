#include "RateLimiter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

#include <algorithm>

RateLimiter::RateLimiter(qint64 intervalMs, Clock clock) : m_interval(intervalMs), m_clock(std::move(clock))
{
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

qint64 RateLimiter::reserve()
{
    const qint64 now = m_clock();
    const qint64 slot = m_used ? std::max(now, m_next) : now;
    m_used = true;
    m_next = slot + m_interval;
    return slot - now;
}

std::shared_ptr<RateLimiter> RateLimiter::forService(const QString &host)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<RateLimiter>> limiters;
    QMutexLocker lock(&mutex);
    auto &limiter = limiters[host.toLower()];
    if (!limiter)
        limiter = std::make_shared<RateLimiter>(ServiceIntervalMs);
    return limiter;
}
