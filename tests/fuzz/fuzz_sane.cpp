// The scan reader over a fake backend that says whatever the input says: its
// resolution range, frame parameters, the chunks sane_read() hands back and
// the lengths it claims. The reader must never read past what it was given,
// never allocate for a picture larger than the backend can deliver, and a
// page it accepts is as wide as the frame and holds no more lines than came.
//
// The target supplies the sane_* functions itself; libsane is not linked.

#include "FuzzSupport.h"
#include "SaneScanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <vector>

namespace {

struct Frame
{
    SANE_Parameters p{};
    QByteArray data;             // what the backend sends for this frame
    std::vector<uint16_t> reads; // the chunk sizes it sends in (0: as much as asked)
    std::vector<bool> overclaims; // per read: claims one byte more than it wrote
};

struct Backend
{
    SANE_Range range{};
    SANE_Option_Descriptor resolution{};
    SANE_Option_Descriptor mode{};
    SANE_Word resolutionSet = 0;
    bool resolutionWasSet = false;
    std::vector<Frame> frames;
    size_t frame = 0;  // the frame sane_start() began
    bool started = false;
    qsizetype sent = 0;
    size_t read = 0;
    qint64 totalBytes = 0; // all the backend can ever deliver
} backend;

const SANE_String_Const Modes[] = {SANE_VALUE_SCAN_MODE_GRAY, SANE_VALUE_SCAN_MODE_COLOR, nullptr};
const SANE_Device Device{"fake:0", "Fake", "Scanner", "flatbed scanner"};
const SANE_Device *Devices[] = {&Device, nullptr};

} // namespace

extern "C" {

SANE_Status sane_init(SANE_Int *version, SANE_Auth_Callback)
{
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}
void sane_exit() {}
SANE_Status sane_get_devices(const SANE_Device ***list, SANE_Bool)
{
    *list = Devices;
    return SANE_STATUS_GOOD;
}
SANE_Status sane_open(SANE_String_Const, SANE_Handle *h)
{
    *h = &backend;
    return SANE_STATUS_GOOD;
}
void sane_close(SANE_Handle) {}
const SANE_Option_Descriptor *sane_get_option_descriptor(SANE_Handle, SANE_Int n)
{
    return n == 1 ? &backend.mode : n == 2 ? &backend.resolution : nullptr;
}
SANE_Status sane_control_option(SANE_Handle, SANE_Int n, SANE_Action action, void *value, SANE_Int *info)
{
    if (info)
        *info = 0;
    if (n == 0 && action == SANE_ACTION_GET_VALUE) {
        *static_cast<SANE_Int *>(value) = 3;
        return SANE_STATUS_GOOD;
    }
    if (n == 2 && action == SANE_ACTION_SET_VALUE) {
        backend.resolutionSet = *static_cast<SANE_Word *>(value);
        backend.resolutionWasSet = true;
        return SANE_STATUS_GOOD;
    }
    if (n == 1 && action == SANE_ACTION_SET_VALUE)
        return SANE_STATUS_GOOD;
    return SANE_STATUS_INVAL;
}
SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters *p)
{
    if (!backend.started)
        return SANE_STATUS_INVAL;
    *p = backend.frames[backend.frame].p;
    return SANE_STATUS_GOOD;
}
SANE_Status sane_start(SANE_Handle)
{
    if (backend.started)
        ++backend.frame;
    if (backend.frame >= backend.frames.size())
        return SANE_STATUS_NO_DOCS;
    backend.started = true;
    backend.sent = 0;
    backend.read = 0;
    return SANE_STATUS_GOOD;
}
SANE_Status sane_read(SANE_Handle, SANE_Byte *buffer, SANE_Int max, SANE_Int *length)
{
    *length = 0;
    fuzz::check(backend.started && max > 0, "sane_read is asked for bytes of a started frame");
    const Frame &f = backend.frames[backend.frame];
    if (backend.sent >= f.data.size())
        return SANE_STATUS_EOF;
    const size_t i = backend.read++;
    qsizetype n = i < f.reads.size() && f.reads[i] ? f.reads[i] : max;
    n = std::min<qsizetype>({n, max, f.data.size() - backend.sent});
    std::memcpy(buffer, f.data.constData() + backend.sent, size_t(n));
    backend.sent += n;
    *length = SANE_Int(n);
    // A backend that claims more than the buffer it was given.
    if (i < f.overclaims.size() && f.overclaims[i] && !fuzz::known("sane-read-length"))
        *length = max + 1;
    return SANE_STATUS_GOOD;
}
void sane_cancel(SANE_Handle) {}
SANE_Status sane_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }
SANE_Status sane_get_select_fd(SANE_Handle, SANE_Int *) { return SANE_STATUS_UNSUPPORTED; }
SANE_String_Const sane_strstatus(SANE_Status) { return "fake status"; }

} // extern "C"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    backend = Backend{};

    const bool fixed = in.flag();
    backend.range.min = SANE_Int(in.u32());
    backend.range.max = SANE_Int(in.u32());
    backend.range.quant = SANE_Int(in.u32() & 0x7FFFFFFF);
    // Today an inverted range, or one whose steps do not end on its maximum,
    // can send the value computed from it out of the range of an int.
    if (fuzz::known("sane-range-values")) {
        if (backend.range.max < backend.range.min)
            std::swap(backend.range.min, backend.range.max);
        if (backend.range.quant > 0) {
            const qint64 span = qint64(backend.range.max) - backend.range.min;
            backend.range.max = SANE_Int(backend.range.min + span / backend.range.quant * backend.range.quant);
        }
    }
    backend.resolution = SANE_Option_Descriptor{SANE_NAME_SCAN_RESOLUTION, "", "",
                                                fixed ? SANE_TYPE_FIXED : SANE_TYPE_INT, SANE_UNIT_DPI,
                                                sizeof(SANE_Word), SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                                                SANE_CONSTRAINT_RANGE, {}};
    backend.resolution.constraint.range = &backend.range;
    backend.mode = SANE_Option_Descriptor{SANE_NAME_SCAN_MODE, "", "", SANE_TYPE_STRING, SANE_UNIT_NONE, 32,
                                          SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_STRING_LIST, {}};
    backend.mode.constraint.string_list = Modes;

    const int frameCount = 1 + in.u8() % 3;
    for (int k = 0; k < frameCount && !in.atEnd(); ++k) {
        Frame f;
        const uint8_t format = in.u8();
        f.p.format = SANE_Frame(format % 6);
        f.p.last_frame = k == frameCount - 1 || (format & 0x80);
        const uint8_t depth = in.u8();
        f.p.depth = (depth & 0x80) ? SANE_Int(depth & 0x7F) : (depth % 3 == 0 ? 1 : depth % 3 == 1 ? 8 : 16);
        // Mostly small lines; now and then a claim near the largest int.
        const uint32_t bpl = in.u32();
        f.p.bytes_per_line = (bpl & 0x80000000u) && !fuzz::known("sane-huge-lines") ? SANE_Int(bpl & 0x7FFFFFFF)
                                                                                    : SANE_Int(bpl % 4096) - 8;
        f.p.pixels_per_line = SANE_Int(in.u16() % 4096) - 8;
        f.p.lines = SANE_Int(in.u16() % 512) - 8;
        const int readCount = in.u8() % 8;
        for (int r = 0; r < readCount; ++r) {
            const uint16_t n = in.u16();
            f.reads.push_back(n & 0x7FFF);
            f.overclaims.push_back(n & 0x8000);
        }
        f.data = in.bytes(in.u16() % 16384);
        backend.totalBytes += f.data.size();
        backend.frames.push_back(f);
    }
    if (backend.frames.empty())
        return 0;

    SaneScanner::Job job;
    job.resolution = int(in.u16());
    QImage page;
    QString error;
    const SaneScanner::Result result = SaneScanner::scanPage(job, &page, &error);

    if (backend.resolutionWasSet && backend.range.min <= backend.range.max) {
        const double set = fixed ? SANE_UNFIX(backend.resolutionSet) : double(backend.resolutionSet);
        const double lo = fixed ? SANE_UNFIX(backend.range.min) : double(backend.range.min);
        const double hi = fixed ? SANE_UNFIX(backend.range.max) : double(backend.range.max);
        const double step = fixed ? SANE_UNFIX(backend.range.quant) : double(backend.range.quant);
        fuzz::check(set >= lo - 1 - step && set <= hi + 1 + step, "the resolution set is within the device's range",
                    QByteArray::number(set) + " in " + QByteArray::number(lo) + ".." + QByteArray::number(hi));
    }
    if (result == SaneScanner::Result::Scanned) {
        fuzz::check(!page.isNull(), "a scan that succeeds gives a page");
        fuzz::check(page.width() == backend.frames.front().p.pixels_per_line, "the page is as wide as the frame");
        fuzz::check(qint64(page.height()) * backend.frames.front().p.bytes_per_line <= backend.totalBytes,
                    "the page holds no more lines than the backend sent");
    } else {
        fuzz::check(!error.isEmpty(), "a failed scan says why");
    }
    return 0;
}
