#include "SaneScanner.h"

#include "Picture.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The longest side a picture may have anywhere in the program.
constexpr qint64 MaxSide = PictureCodec::MaxSide;
// What a backend may add to a line beyond its samples (word alignment and the like).
constexpr qint64 MaxLinePadding = 4096;

// SANE backends are not safe to enter from two threads at once.
std::mutex &saneMutex()
{
    static std::mutex m;
    return m;
}

class Session
{
public:
    Session()
    {
        SANE_Int version = 0;
        m_ok = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~Session()
    {
        if (m_ok)
            sane_exit();
    }
    bool ok() const { return m_ok; }

private:
    std::lock_guard<std::mutex> m_lock{saneMutex()};
    bool m_ok = false;
};

class OpenDevice
{
public:
    explicit OpenDevice(const QByteArray &name) { m_status = sane_open(name.constData(), &m_handle); }
    ~OpenDevice()
    {
        if (m_status == SANE_STATUS_GOOD && m_handle) {
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    SANE_Handle get() const { return m_status == SANE_STATUS_GOOD ? m_handle : nullptr; }
    SANE_Status status() const { return m_status; }

private:
    SANE_Handle m_handle = nullptr;
    SANE_Status m_status = SANE_STATUS_INVAL;
};

QString text(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

int findOption(SANE_Handle handle, const char *name)
{
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return i;
    }
    return -1;
}

bool settable(const SANE_Option_Descriptor *d)
{
    return d && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
}

// Colour when the device offers it; otherwise its own mode stays.
void setColourMode(SANE_Handle handle)
{
    const int index = findOption(handle, SANE_NAME_SCAN_MODE);
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(handle, index) : nullptr;
    if (!settable(d) || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return;
    for (const SANE_String_Const *mode = d->constraint.string_list; *mode; ++mode) {
        if (std::strcmp(*mode, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
            std::vector<char> value(size_t(std::max<SANE_Int>(d->size, 16)), 0);
            std::strncpy(value.data(), *mode, value.size() - 1);
            sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
            return;
        }
    }
}

// The wanted resolution, or the nearest the device allows. Always set: some
// backends start from a useless default. False when the device describes
// its resolutions in a way no value can satisfy (a range whose maximum is
// below its minimum, a negative step, a list with a negative length).
bool setResolution(SANE_Handle handle, int dpi)
{
    const int index = findOption(handle, SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(handle, index) : nullptr;
    if (!settable(d) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
        return true;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    double wanted = dpi;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range *r = d->constraint.range;
        if (!r || r->max < r->min || r->quant < 0)
            return false;
        const double lo = toDouble(r->min), hi = toDouble(r->max);
        wanted = std::clamp(wanted, lo, hi);
        if (r->quant != 0) {
            const double q = toDouble(r->quant);
            wanted = std::min(hi, lo + std::round((wanted - lo) / q) * q);
        }
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word *list = d->constraint.word_list;
        if (!list || list[0] < 0)
            return false;
        double best = -1;
        for (SANE_Int i = 1; i <= list[0]; ++i) {
            const double v = toDouble(list[i]);
            if (best < 0 || std::abs(v - dpi) < std::abs(best - dpi))
                best = v;
        }
        if (best > 0)
            wanted = best;
    }
    SANE_Word value = fixed ? SANE_FIX(wanted) : SANE_Word(std::lround(wanted));
    sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &value, nullptr);
    return true;
}

// One frame's samples as 8 bits per sample, whatever depth the device sends.
uint8_t sample(const uint8_t *line, int depth, int index)
{
    switch (depth) {
    case 1: return (line[index / 8] & (0x80 >> (index % 8))) ? 255 : 0;
    case 16: {
        uint16_t v;
        std::memcpy(&v, line + index * 2, 2); // host byte order, as SANE sends it
        return uint8_t(v >> 8);
    }
    default: return line[index];
    }
}

} // namespace

namespace SaneScanner {

QList<Device> devices(QString *error)
{
    QList<Device> list;
    Session session;
    if (!session.ok()) {
        if (error)
            *error = QStringLiteral("The scanner library could not start.");
        return list;
    }
    const SANE_Device **found = nullptr;
    const SANE_Status status = sane_get_devices(&found, SANE_FALSE);
    if (status != SANE_STATUS_GOOD || !found) {
        if (error)
            *error = text(status);
        return list;
    }
    for (const SANE_Device **d = found; *d; ++d) {
        Device device;
        device.name = QString::fromLocal8Bit((*d)->name);
        device.description = QStringLiteral("%1 %2 (%3)")
                                 .arg(QString::fromLocal8Bit((*d)->vendor), QString::fromLocal8Bit((*d)->model),
                                      QString::fromLocal8Bit((*d)->type))
                                 .simplified();
        list.append(device);
    }
    return list;
}

Result scanPage(Job &job, QImage *page, QString *error)
{
    auto fail = [error](Result result, const QString &why) {
        if (error)
            *error = why;
        return result;
    };
    Session session;
    if (!session.ok())
        return fail(Result::NoDevice, QStringLiteral("The scanner library could not start."));

    QByteArray name = job.device.toLocal8Bit();
    if (name.isEmpty()) {
        const SANE_Device **found = nullptr;
        if (sane_get_devices(&found, SANE_FALSE) != SANE_STATUS_GOOD || !found || !found[0])
            return fail(Result::NoDevice, QStringLiteral("No scanner was found."));
        name = found[0]->name;
    }
    OpenDevice device(name);
    if (!device.get())
        return fail(Result::NoDevice, text(device.status()));
    SANE_Handle handle = device.get();
    setColourMode(handle);
    if (!setResolution(handle, job.resolution))
        return fail(Result::DeviceError, QStringLiteral("The scanner describes its resolutions wrongly."));

    // Planes of a three-pass scan arrive one frame each; a single-pass scan is one frame.
    int width = 0, height = 0;
    bool colour = false;
    std::vector<uint8_t> red, green, blue; // 8 bits per sample, width * height each
    for (;;) {
        if (job.cancel)
            return fail(Result::Cancelled, QStringLiteral("Cancelled."));
        SANE_Status status = sane_start(handle);
        if (status == SANE_STATUS_CANCELLED)
            return fail(Result::Cancelled, text(status));
        if (status != SANE_STATUS_GOOD)
            return fail(Result::DeviceError, text(status));
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD)
            return fail(Result::DeviceError, text(status));
        if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
            return fail(Result::DeviceError, QStringLiteral("The scanner sent a picture this program cannot read."));
        // A line must hold the samples it claims, or reading them would run past it.
        const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
        // Nor may it be much longer, or a backend's wild figure (near INT_MAX)
        // is allocated and zero-filled before a single byte arrives. Pictures
        // beyond the loader's sides are refused there anyway.
        const qint64 needed = (qint64(p.pixels_per_line) * channels * p.depth + 7) / 8;
        if (p.bytes_per_line < needed || p.bytes_per_line > needed + MaxLinePadding
            || p.pixels_per_line > MaxSide || p.lines > MaxSide
            || qint64(p.pixels_per_line) * std::max(p.lines, 1) > Picture::MaxPixels)
            return fail(Result::DeviceError, QStringLiteral("The scanner sent a picture this program cannot read."));
        if (width != 0 && width != p.pixels_per_line)
            return fail(Result::DeviceError, QStringLiteral("The scanner's colour planes differ in size."));
        width = p.pixels_per_line;

        const int framesTotal = (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN
                                 || p.format == SANE_FRAME_BLUE) ? 3 : 1;
        const double expected = p.lines > 0 ? double(p.bytes_per_line) * p.lines * framesTotal : 0;
        const int framesDone = int(!red.empty()) + int(!green.empty()) + int(!blue.empty());

        // Lines may be unknown ahead (hand scanners): the buffer grows as data comes.
        // More lines than the loader takes could never be shown: stop there
        // rather than fill memory with a device that does not end its page.
        const qint64 maxLines = std::min<qint64>(MaxSide, Picture::MaxPixels / p.pixels_per_line);
        const size_t maxFrameBytes = size_t(p.bytes_per_line) * size_t(maxLines);
        std::vector<uint8_t> raw;
        if (p.lines > 0)
            raw.reserve(size_t(p.bytes_per_line) * size_t(p.lines));
        std::vector<uint8_t> chunk(size_t(std::max(p.bytes_per_line, 64 * 1024)));
        for (;;) {
            if (job.cancel) {
                sane_cancel(handle);
                return fail(Result::Cancelled, QStringLiteral("Cancelled."));
            }
            SANE_Int got = 0;
            status = sane_read(handle, chunk.data(), SANE_Int(chunk.size()), &got);
            if (status == SANE_STATUS_EOF)
                break;
            if (status == SANE_STATUS_CANCELLED)
                return fail(Result::Cancelled, text(status));
            if (status != SANE_STATUS_GOOD)
                return fail(Result::DeviceError, text(status));
            // A length outside the buffer handed over would read memory that is not ours.
            if (got < 0 || size_t(got) > chunk.size())
                return fail(Result::DeviceError, QStringLiteral("The scanner sent more than it was asked for."));
            if (raw.size() + size_t(got) > maxFrameBytes)
                return fail(Result::DeviceError, QStringLiteral("The scanned picture is too large."));
            raw.insert(raw.end(), chunk.begin(), chunk.begin() + got);
            if (expected > 0)
                job.permille = std::min(999, int(1000.0 * (double(framesDone) * p.bytes_per_line * p.lines + raw.size()) / expected));
            else
                job.permille = -1; // length unknown until the scanner stops
        }
        const int lines = int(raw.size() / size_t(p.bytes_per_line));
        if (lines <= 0)
            return fail(Result::DeviceError, QStringLiteral("The scanner sent no picture."));
        if (height != 0 && lines != height)
            return fail(Result::DeviceError, QStringLiteral("The scanner's colour planes differ in size."));
        height = lines;

        auto plane = [&](int channel, int channels) {
            std::vector<uint8_t> out(size_t(width) * size_t(height));
            for (int y = 0; y < height; ++y) {
                const uint8_t *line = raw.data() + size_t(y) * size_t(p.bytes_per_line);
                for (int x = 0; x < width; ++x)
                    out[size_t(y) * width + x] = sample(line, p.depth, x * channels + channel);
            }
            return out;
        };
        switch (p.format) {
        case SANE_FRAME_GRAY: {
            red = plane(0, 1);
            // Black is a set bit in line art.
            if (p.depth == 1)
                for (uint8_t &v : red)
                    v = 255 - v;
            green = red;
            blue = red;
            break;
        }
        case SANE_FRAME_RGB:
            colour = true;
            red = plane(0, 3);
            green = plane(1, 3);
            blue = plane(2, 3);
            break;
        case SANE_FRAME_RED: colour = true; red = plane(0, 1); break;
        case SANE_FRAME_GREEN: colour = true; green = plane(0, 1); break;
        case SANE_FRAME_BLUE: colour = true; blue = plane(0, 1); break;
        default:
            return fail(Result::DeviceError, QStringLiteral("The scanner sent a picture this program cannot read."));
        }
        if (p.last_frame)
            break;
    }
    if (red.empty() || green.empty() || blue.empty())
        return fail(Result::DeviceError, QStringLiteral("The scanner sent an incomplete picture."));

    QImage image(width, height, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull())
        return fail(Result::DeviceError, QStringLiteral("The scanned picture is too large."));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (colour) {
                line[x * 3] = red[i];
                line[x * 3 + 1] = green[i];
                line[x * 3 + 2] = blue[i];
            } else {
                line[x] = red[i];
            }
        }
    }
    job.permille = 1000;
    *page = image;
    return Result::Scanned;
}

} // namespace SaneScanner
