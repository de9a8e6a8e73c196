#include "platform/sdl/shared_picture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform::sdl {

struct SharedPicture::Parts {
    xcb_connection_t* connection = nullptr;
    int socket = -1;
    void* segmentAddress = nullptr;
    // Every request but its rectangle, filled in once.
    xcb_shm_put_image_request_t request{};
    std::vector<xcb_shm_put_image_request_t> pending;

    // Closing the connection frees the server's side: the graphics context
    // and its hold on the segment.
    ~Parts() {
        if (connection) xcb_disconnect(connection);
        if (segmentAddress) shmdt(segmentAddress);
    }
};

namespace {

// Where an 8-bit channel sits in a pixel, from the visual's mask; -1 when
// the channel is not 8 bits wide.
int ChannelShift(unsigned long mask) {
    if (mask == 0) return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xFF ? shift : -1;
}

// Whether the server takes pixels of this depth as 32-bit words in our byte
// order, rows padded to whole words: then a row is width * 4 bytes.
bool ServerTakesNativeWords(xcb_connection_t* connection, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    constexpr int kNativeOrder =
        std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != kNativeOrder) return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    return false;
}

bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

// Writes all of `bytes`, waiting for room when the server is behind; false
// when the connection is gone (or blocked for seconds), with part of a
// request perhaps written: the connection is then of no further use.
bool WriteAll(int socket, const uint8_t* bytes, std::size_t size) {
    constexpr int kPatienceMs = 5000;
    while (size > 0) {
        const ssize_t n = send(socket, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd room{socket, POLLOUT, 0};
        if (poll(&room, 1, kPatienceMs) <= 0 || (room.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

}  // namespace

SharedPicture::SharedPicture(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SharedPicture::~SharedPicture() = default;

std::unique_ptr<SharedPicture> SharedPicture::Create(SDL_Window* window, int width, int height) {
    if (width <= 0 || height <= 0 || width > UINT16_MAX || height > UINT16_MAX) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    const ::Window xid = info.info.x11.window;

    XWindowAttributes attributes;
    // Pixels made of red, green and blue fields, as SDL's own surface takes
    // them (a direct-colour visual's default map passes values straight on).
    if (!XGetWindowAttributes(display, xid, &attributes) ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return nullptr;
    const Visual* visual = attributes.visual;
    const int red = ChannelShift(visual->red_mask), green = ChannelShift(visual->green_mask),
              blue = ChannelShift(visual->blue_mask);
    if (red < 0 || green < 0 || blue < 0) return nullptr;
    const auto depth = static_cast<uint8_t>(attributes.depth);

    // A connection of the picture's own, to the display SDL opened: nothing
    // but the picture goes over it and nothing comes back, so sending a
    // frame neither waits nor reads what belongs to SDL's connection.
    auto parts = std::make_unique<Parts>();
    xcb_connection_t* connection = parts->connection = xcb_connect(DisplayString(display), nullptr);
    if (xcb_connection_has_error(connection)) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present || !ServerTakesNativeWords(connection, depth)) return nullptr;

    const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) return nullptr;
    void* address = shmat(shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    parts->segmentAddress = address;
    // A server on another machine refuses the segment; only its answer tells.
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    const bool attached = Succeeded(connection, xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(shmid), 1));
    // Gone once both sides let go of it, however the program ends.
    shmctl(shmid, IPC_RMID, nullptr);
    if (!attached) return nullptr;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const uint32_t noExposures = 0;
    if (!Succeeded(connection, xcb_create_gc_checked(connection, gc, static_cast<xcb_drawable_t>(xid),
                                                      XCB_GC_GRAPHICS_EXPOSURES, &noExposures)))
        return nullptr;
    // From here on the socket's write side is ours: frames are written to it
    // straight, one write each, as xcb would only add a look at the socket.
    uint64_t sent = 0;
    if (!xcb_take_socket(connection, [](void*) {}, nullptr, 0, &sent)) return nullptr;
    parts->socket = xcb_get_file_descriptor(connection);

    xcb_shm_put_image_request_t& r = parts->request;
    r.major_opcode = shm->major_opcode;
    r.minor_opcode = XCB_SHM_PUT_IMAGE;
    r.length = sizeof r / 4;
    r.drawable = static_cast<xcb_drawable_t>(xid);
    r.gc = gc;
    r.total_width = static_cast<uint16_t>(width);
    r.total_height = static_cast<uint16_t>(height);
    r.depth = depth;
    r.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
    r.shmseg = segment;

    std::unique_ptr<SharedPicture> picture(new SharedPicture(std::move(parts)));
    picture->pixels_ = static_cast<uint8_t*>(address);
    picture->pitch_ = width * 4;
    picture->width_ = width;
    picture->height_ = height;
    // A window of depth 32 would take the spare byte as its opacity.
    const uint32_t spare =
        depth == 32 ? ~static_cast<uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask) : 0;
    picture->layout_ = {red, green, blue, spare};
    return picture;
}

bool SharedPicture::Send(std::span<const SDL_Rect> rects) {
    Parts& p = *parts_;
    p.pending.clear();
    for (const SDL_Rect& rect : rects) {
        xcb_shm_put_image_request_t r = p.request;
        r.src_x = static_cast<uint16_t>(rect.x);
        r.src_y = static_cast<uint16_t>(rect.y);
        r.src_width = static_cast<uint16_t>(rect.w);
        r.src_height = static_cast<uint16_t>(rect.h);
        r.dst_x = static_cast<int16_t>(rect.x);
        r.dst_y = static_cast<int16_t>(rect.y);
        p.pending.push_back(r);
    }
    return WriteAll(p.socket, reinterpret_cast<const uint8_t*>(p.pending.data()),
                    p.pending.size() * sizeof(xcb_shm_put_image_request_t));
}

}  // namespace platform::sdl
