#include "platform/sdl/shared_picture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

namespace platform::sdl {

struct SharedPicture::Parts {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;

    ~Parts() {
        if (attached) XShmDetach(display, &segment);
        if (image) {
            image->data = nullptr;  // the shared segment is not Xlib's to free
            XDestroyImage(image);
        }
        if (segment.shmaddr) shmdt(segment.shmaddr);
        if (gc) XFreeGC(display, gc);
    }
};

namespace {

bool gRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
    gRefused = true;
    return 0;
}

// Where an 8-bit channel sits in a pixel, from the visual's mask; -1 when
// the channel is not 8 bits wide.
int ChannelShift(unsigned long mask) {
    if (mask == 0) return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xFF ? shift : -1;
}

}  // namespace

SharedPicture::SharedPicture(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SharedPicture::~SharedPicture() = default;

std::unique_ptr<SharedPicture> SharedPicture::Create(SDL_Window* window, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto parts = std::make_unique<Parts>();
    Display* display = parts->display = info.info.x11.display;
    parts->window = info.info.x11.window;
    if (!XShmQueryExtension(display)) return nullptr;

    XWindowAttributes attributes;
    // Pixels made of red, green and blue fields, as SDL's own surface takes
    // them (a direct-colour visual's default map passes values straight on).
    if (!XGetWindowAttributes(display, parts->window, &attributes) ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return nullptr;
    const Visual* visual = attributes.visual;
    const int red = ChannelShift(visual->red_mask), green = ChannelShift(visual->green_mask),
              blue = ChannelShift(visual->blue_mask);
    if (red < 0 || green < 0 || blue < 0) return nullptr;

    parts->image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                   nullptr, &parts->segment, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height));
    constexpr int kNativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (!parts->image || parts->image->bits_per_pixel != 32 || parts->image->byte_order != kNativeOrder)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(parts->image->bytes_per_line) * static_cast<std::size_t>(height);
    parts->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (parts->segment.shmid < 0) return nullptr;
    void* address = shmat(parts->segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(parts->segment.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    parts->segment.shmaddr = parts->image->data = static_cast<char*>(address);
    parts->segment.readOnly = False;

    // A server on another machine refuses the segment; only its answer tells.
    XSync(display, False);
    gRefused = false;
    XErrorHandler previous = XSetErrorHandler(NoteRefusal);
    parts->attached = XShmAttach(display, &parts->segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Gone once both sides let go of it, however the program ends.
    shmctl(parts->segment.shmid, IPC_RMID, nullptr);
    if (!parts->attached || gRefused) {
        parts->attached = false;
        return nullptr;
    }
    parts->gc = XCreateGC(display, parts->window, 0, nullptr);
    if (!parts->gc) return nullptr;

    std::unique_ptr<SharedPicture> picture(new SharedPicture(std::move(parts)));
    const Parts& p = *picture->parts_;
    picture->pixels_ = reinterpret_cast<uint8_t*>(p.image->data);
    picture->pitch_ = p.image->bytes_per_line;
    picture->width_ = width;
    picture->height_ = height;
    // A window of depth 32 would take the spare byte as its opacity.
    const uint32_t spare = attributes.depth == 32
                               ? ~static_cast<uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask)
                               : 0;
    picture->layout_ = {red, green, blue, spare};
    return picture;
}

bool SharedPicture::Send(std::span<const SDL_Rect> rects) {
    Parts& p = *parts_;
    for (const SDL_Rect& r : rects)
        XShmPutImage(p.display, p.window, p.gc, p.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                     static_cast<unsigned>(r.h), False);
    XFlush(p.display);
    return XEventsQueued(p.display, QueuedAlready) > 0;
}

}  // namespace platform::sdl
