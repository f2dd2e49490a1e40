// A SANE backend that breaks the rules on purpose, one way per device, so the
// scanner code can be tried against what a faulty driver may hand it. The
// SANE library loads it as "kovrafake" from LD_LIBRARY_PATH.
//
//   kovrafake:good       a 16 x 8 grey ramp, by the rules
//   kovrafake:inverted   resolution range 600..75 (maximum below minimum)
//   kovrafake:overlong   each read claims more bytes than it was given room for
//   kovrafake:negative   a read claims a negative length
//   kovrafake:hugeline   bytes_per_line near INT_MAX for a 16-pixel line
//   kovrafake:endless    no line count, and data that never stops
//   kovrafake:poster     a good 10000 x 9000 colour page: its bitmap (270 MB)
//                        is larger than the program will load
//
// KOVRAFAKE_LIST_DELAY_MS makes listing the devices take that long, as a
// network backend's does.

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int Width = 16;
constexpr int Height = 8;

const char *const Names[] = {"good", "inverted", "overlong", "negative", "hugeline", "endless", "poster"};
constexpr int NameCount = int(sizeof Names / sizeof Names[0]);

SANE_Device devices[NameCount];
const SANE_Device *deviceList[NameCount + 1];

struct Handle
{
    std::string kind;
    SANE_Int resolution = 300;
    long long sent = 0;
    bool scanning = false;
};

SANE_Range goodRange{75, 600, 0};
SANE_Range invertedRange{600, 75, 0};

SANE_Option_Descriptor countOption{"", "Number of options", "", SANE_TYPE_INT, SANE_UNIT_NONE,
                                   sizeof(SANE_Word), SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_NONE, {nullptr}};

SANE_Option_Descriptor resolutionOption(const Handle &h)
{
    SANE_Option_Descriptor d{};
    d.name = SANE_NAME_SCAN_RESOLUTION;
    d.title = SANE_TITLE_SCAN_RESOLUTION;
    d.desc = SANE_DESC_SCAN_RESOLUTION;
    d.type = SANE_TYPE_INT;
    d.unit = SANE_UNIT_DPI;
    d.size = sizeof(SANE_Word);
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = h.kind == "inverted" ? &invertedRange : &goodRange;
    return d;
}

SANE_Option_Descriptor currentResolution;

} // namespace

extern "C" {

SANE_Status sane_kovrafake_init(SANE_Int *version, SANE_Auth_Callback)
{
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    for (int i = 0; i < NameCount; ++i) {
        devices[i] = SANE_Device{Names[i], "Kovra", "Faulty", "test scanner"};
        deviceList[i] = &devices[i];
    }
    deviceList[NameCount] = nullptr;
    return SANE_STATUS_GOOD;
}

void sane_kovrafake_exit() {}

SANE_Status sane_kovrafake_get_devices(const SANE_Device ***list, SANE_Bool)
{
    if (const char *delay = std::getenv("KOVRAFAKE_LIST_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    *list = deviceList;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_kovrafake_open(SANE_String_Const name, SANE_Handle *handle)
{
    for (const char *known : Names)
        if (std::strcmp(name, known) == 0) {
            auto *h = new Handle;
            h->kind = name;
            *handle = h;
            return SANE_STATUS_GOOD;
        }
    return SANE_STATUS_INVAL;
}

void sane_kovrafake_close(SANE_Handle handle)
{
    delete static_cast<Handle *>(handle);
}

const SANE_Option_Descriptor *sane_kovrafake_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    if (option == 0)
        return &countOption;
    if (option == 1) {
        currentResolution = resolutionOption(*static_cast<Handle *>(handle));
        return &currentResolution;
    }
    return nullptr;
}

SANE_Status sane_kovrafake_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value, SANE_Int *info)
{
    auto *h = static_cast<Handle *>(handle);
    if (info)
        *info = 0;
    if (option == 0 && action == SANE_ACTION_GET_VALUE) {
        *static_cast<SANE_Int *>(value) = 2;
        return SANE_STATUS_GOOD;
    }
    if (option == 1 && action == SANE_ACTION_GET_VALUE) {
        *static_cast<SANE_Int *>(value) = h->resolution;
        return SANE_STATUS_GOOD;
    }
    if (option == 1 && action == SANE_ACTION_SET_VALUE) {
        h->resolution = *static_cast<SANE_Int *>(value);
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

SANE_Status sane_kovrafake_get_parameters(SANE_Handle handle, SANE_Parameters *p)
{
    auto *h = static_cast<Handle *>(handle);
    if (h->kind == "poster") {
        *p = SANE_Parameters{SANE_FRAME_RGB, SANE_TRUE, 30000, 10000, 9000, 8};
        return SANE_STATUS_GOOD;
    }
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->depth = 8;
    p->pixels_per_line = Width;
    p->bytes_per_line = h->kind == "hugeline" ? INT_MAX - 7 : Width;
    p->lines = h->kind == "endless" ? -1 : Height;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_kovrafake_start(SANE_Handle handle)
{
    auto *h = static_cast<Handle *>(handle);
    h->sent = 0;
    h->scanning = true;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_kovrafake_read(SANE_Handle handle, SANE_Byte *data, SANE_Int maxLength, SANE_Int *length)
{
    auto *h = static_cast<Handle *>(handle);
    *length = 0;
    if (!h->scanning)
        return SANE_STATUS_CANCELLED;
    const long long total = h->kind == "endless"  ? LLONG_MAX
                            : h->kind == "poster" ? 30000LL * 9000
                                                  : (long long)Width * Height;
    if (h->sent >= total)
        return SANE_STATUS_EOF;
    const int n = int(total - h->sent < maxLength ? total - h->sent : maxLength);
    for (int i = 0; i < n; ++i)
        data[i] = SANE_Byte(((h->sent + i) % Width) * 16);
    h->sent += n;
    *length = n;
    if (h->kind == "overlong")
        *length = maxLength + 4096;
    else if (h->kind == "negative")
        *length = -64;
    return SANE_STATUS_GOOD;
}

void sane_kovrafake_cancel(SANE_Handle handle)
{
    static_cast<Handle *>(handle)->scanning = false;
}

SANE_Status sane_kovrafake_set_io_mode(SANE_Handle, SANE_Bool nonBlocking)
{
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_kovrafake_get_select_fd(SANE_Handle, SANE_Int *)
{
    return SANE_STATUS_UNSUPPORTED;
}

} // extern "C"
