#include "platform/sdl/picture/shared_picture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace platform::sdl {

struct SharedPicture::Parts {
    xcb_connection_t* connection = nullptr;
    int socket = -1;
    uint8_t* ring = nullptr;
    uint64_t ringBytes = 0;
    // Every request but its rectangle and place, filled in once.
    xcb_shm_put_image_request_t request{};
    // The frame's pieces, and the requests that send them.
    struct Piece {
        SDL_Rect rect;
        uint32_t offset;
    };
    std::vector<Piece> pieces;
    std::vector<uint8_t> pending;
    // Places in the ring count up from the start and never go back; a
    // place's offset in the segment is its remainder by the ring's size.
    uint64_t nextPlace = 0;
    // The number of the last request sent on the connection.
    uint64_t sequence = 0;
    // Now and then a frame ends with a request the server answers; once
    // the answer is in, the server has copied everything sent before it.
    struct Marker {
        uint64_t sequence, end;
    };
    std::deque<Marker> markers;
    uint64_t sentEnd = 0, copiedEnd = 0;
    std::array<uint8_t, 4096> answers{};
    std::size_t answerBytes = 0;

    // Closing the connection frees the server's side: the graphics context
    // and its hold on the segment.
    ~Parts() {
        if (connection) xcb_disconnect(connection);
        if (ring) shmdt(ring);
    }

    // The end of what the last marker sent covers.
    uint64_t MarkedEnd() const { return markers.empty() ? copiedEnd : markers.back().end; }
    void AddMarker();
    bool ReadAnswers(bool wait);
    bool CopiedUpTo(uint64_t place);
};

namespace {

// At most this many pieces a frame, each starting on a cache line.
constexpr std::size_t kMaxPieces = 64;
constexpr uint64_t kPieceAlign = 64;
constexpr int kPatienceMs = 5000;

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

// What the server sends comes in packets of 32 bytes, replies sometimes
// longer, each marked as an error, a reply or an event.
constexpr std::size_t kPacket = 32;
constexpr uint8_t kErrorPacket = 0, kReplyPacket = 1;

}  // namespace

// Reads what the server answered, waiting for something to arrive first if
// asked to. False when the connection is gone, the server is silent for
// seconds, or it reports an error: the picture is then of no further use.
bool SharedPicture::Parts::ReadAnswers(bool wait) {
    if (wait) {
        pollfd in{socket, POLLIN, 0};
        int ready;
        do ready = poll(&in, 1, kPatienceMs);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0) return false;
    }
    const ssize_t n = recv(socket, answers.data() + answerBytes, answers.size() - answerBytes, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    answerBytes += static_cast<std::size_t>(n);
    std::size_t at = 0;
    while (answerBytes - at >= kPacket) {
        const uint8_t* packet = answers.data() + at;
        const uint8_t kind = packet[0] & 0x7F;
        if (kind == kErrorPacket) return false;
        uint32_t extraWords = 0;
        if (kind == kReplyPacket) std::memcpy(&extraWords, packet + 4, 4);
        const std::size_t size = kPacket + std::size_t{extraWords} * 4;
        if (size > answers.size()) return false;
        if (answerBytes - at < size) break;
        if (kind == kReplyPacket) {
            uint16_t low;
            std::memcpy(&low, packet + 2, 2);
            const uint64_t answered = sequence - static_cast<uint16_t>(static_cast<uint16_t>(sequence) - low);
            for (; !markers.empty() && markers.front().sequence <= answered; markers.pop_front())
                copiedEnd = std::max(copiedEnd, markers.front().end);
        }
        at += size;
    }
    std::memmove(answers.data(), answers.data() + at, answerBytes - at);
    answerBytes -= at;
    return true;
}

void SharedPicture::Parts::AddMarker() {
    // A request the server answers, with nothing else to it (as XSync sends).
    const xcb_get_input_focus_request_t marker{XCB_GET_INPUT_FOCUS, 0, 1};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&marker);
    pending.insert(pending.end(), bytes, bytes + sizeof marker);
    markers.push_back({++sequence, sentEnd});
}

// Waits until the server copied everything sent from before `place`.
bool SharedPicture::Parts::CopiedUpTo(uint64_t place) {
    if (copiedEnd >= place) return true;
    if (MarkedEnd() < place) {
        pending.clear();
        AddMarker();
        if (!WriteAll(socket, pending.data(), pending.size())) return false;
    }
    while (copiedEnd < place)
        if (!ReadAnswers(true)) return false;
    return true;
}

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
    // but the picture goes over it and nothing comes back but the answers it
    // asks for, so sending a frame neither waits nor reads what belongs to
    // SDL's connection.
    auto parts = std::make_unique<Parts>();
    xcb_connection_t* connection = parts->connection = xcb_connect(DisplayString(display), nullptr);
    if (xcb_connection_has_error(connection)) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present || !ServerTakesNativeWords(connection, depth)) return nullptr;

    // A frame never needs more than the window's pixels, and a piece that
    // does not fit at the ring's end starts again at its beginning: with
    // twice that, a frame's pieces never overlap each other.
    const std::size_t windowBytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    const std::size_t bytes = 2 * windowBytes + kMaxPieces * kPieceAlign;
    if (bytes > UINT32_MAX) return nullptr;
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) return nullptr;
    void* address = shmat(shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    parts->ring = static_cast<uint8_t*>(address);
    parts->ringBytes = bytes;
    // A server on another machine refuses the segment; only its answer tells.
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    const bool attached =
        Succeeded(connection, xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(shmid), 1));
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
    if (!xcb_take_socket(
            connection, [](void*) {}, nullptr, 0, &parts->sequence))
        return nullptr;
    parts->socket = xcb_get_file_descriptor(connection);

    xcb_shm_put_image_request_t& r = parts->request;
    r.major_opcode = shm->major_opcode;
    r.minor_opcode = XCB_SHM_PUT_IMAGE;
    r.length = sizeof r / 4;
    r.drawable = static_cast<xcb_drawable_t>(xid);
    r.gc = gc;
    r.depth = depth;
    r.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
    r.shmseg = segment;

    std::unique_ptr<SharedPicture> picture(new SharedPicture(std::move(parts)));
    picture->width_ = width;
    picture->height_ = height;
    // A window of depth 32 would take the spare byte as its opacity.
    const uint32_t spare =
        depth == 32 ? ~static_cast<uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask) : 0;
    picture->layout_ = {red, green, blue, spare};
    return picture;
}

uint8_t* SharedPicture::Place(const SDL_Rect& rect) {
    Parts& p = *parts_;
    if (rect.w <= 0 || rect.h <= 0 || rect.w > width_ || rect.h > height_ || p.pieces.size() >= kMaxPieces)
        return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(rect.w) * 4 * static_cast<uint64_t>(rect.h);
    uint64_t place = p.nextPlace;
    if (place % p.ringBytes + bytes > p.ringBytes) place += p.ringBytes - place % p.ringBytes;
    // The space was last used by what was placed one ring earlier; a frame
    // larger than the window would come round to its own pieces.
    const uint64_t reused = place + bytes - std::min(place + bytes, p.ringBytes);
    if (reused > p.sentEnd || !p.CopiedUpTo(reused)) return nullptr;
    p.nextPlace = (place + bytes + kPieceAlign - 1) / kPieceAlign * kPieceAlign;
    const auto offset = static_cast<uint32_t>(place % p.ringBytes);
    p.pieces.push_back({rect, offset});
    return p.ring + offset;
}

bool SharedPicture::Send() {
    Parts& p = *parts_;
    if (p.pieces.empty()) return true;
    p.pending.clear();
    for (const Parts::Piece& piece : p.pieces) {
        xcb_shm_put_image_request_t r = p.request;
        r.total_width = r.src_width = static_cast<uint16_t>(piece.rect.w);
        r.total_height = r.src_height = static_cast<uint16_t>(piece.rect.h);
        r.dst_x = static_cast<int16_t>(piece.rect.x);
        r.dst_y = static_cast<int16_t>(piece.rect.y);
        r.offset = piece.offset;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
        p.pending.insert(p.pending.end(), bytes, bytes + sizeof r);
    }
    p.sequence += p.pieces.size();
    p.sentEnd = p.nextPlace;
    p.pieces.clear();
    // A few answers a lap of the ring: each costs the server a write.
    if (p.sentEnd - p.MarkedEnd() >= p.ringBytes / 4) p.AddMarker();
    return WriteAll(p.socket, p.pending.data(), p.pending.size());
}

}  // namespace platform::sdl
