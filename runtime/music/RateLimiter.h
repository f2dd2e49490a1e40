#pragma once

#include <QString>

#include <functional>
#include <memory>

// Keeps requests to one service at least an interval apart: each request
// takes the next free slot and is told how long to wait for it.
class RateLimiter
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit RateLimiter(qint64 intervalMs = 1000, Clock clock = {});

    // Takes the next slot; the milliseconds until it comes (0: now).
    qint64 reserve();

    // The services allow one request a second; the margin keeps two
    // requests a second apart where they arrive, whatever the network does.
    static constexpr qint64 ServiceIntervalMs = 1100;

    // One limiter per service for the whole program, so two lookups at once
    // still keep the pace.
    static std::shared_ptr<RateLimiter> forService(const QString &host);

private:
    qint64 m_interval;
    Clock m_clock;
    qint64 m_next = 0;
    bool m_used = false;
};
