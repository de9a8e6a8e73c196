// A player for all four bats that sits at the X server like a person: it
// watches the game's window (XGetImage) and types the bat keys with the X
// test extension, so a game it plays is played with real keys.
// It steers each bat towards the ball, and types Space at a round's end.
//   zelko-bat-bot WINDOW-ID SECONDS
// After SECONDS it lets go and waits for the rally to end (exit 1 when it
// does not within a minute); prints how many keys it typed and in how many
// pictures it saw the ball. Exit 2 when the display cannot be used.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "match/field/bats.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The X key that types a bat key (match/field/bats.h). Latin-1 keysyms are the
// characters themselves; of the extended keys the bats have arrows only.
KeySym KeySymOf(BatKey key) {
    if (key.ascii != 0) return key.ascii;
    switch (key.scan) {
        case kScanLeft: return XK_Left;
        case kScanRight: return XK_Right;
        case kScanUp: return XK_Up;
        case kScanDown: return XK_Down;
        default: return NoSymbol;
    }
}

// The middle line of each bat's strip, across its travel (picture pixels).
constexpr int kStripLine[4] = {3, 196, 3, 196};
constexpr int kTravelFirst = 8, kTravelLast = 191;
// Close enough to the ball to stand still.
constexpr int kDeadZone = 6;

struct Rgb {
    int r, g, b;
    int Max() const { return std::max({r, g, b}); }
    int Min() const { return std::min({r, g, b}); }
};

// The window's picture as the player sees it: 320 x 200, letterboxed 4:3.
class View {
public:
    View(Display* display, Window window) : display_(display), window_(window) {}
    ~View() {
        if (image_) XDestroyImage(image_);
    }

    bool Grab() {
        if (image_) XDestroyImage(image_);
        image_ = nullptr;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
        image_ = XGetImage(display_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image_) return false;
        double w = attributes.width, h = attributes.height;
        if (w * 3 > h * 4)
            w = h * 4 / 3;
        else
            h = w * 3 / 4;
        x0_ = (attributes.width - w) / 2;
        y0_ = (attributes.height - h) / 2;
        w_ = w;
        h_ = h;
        return true;
    }

    Rgb At(int sx, int sy) const {
        const unsigned long p = XGetPixel(image_, static_cast<int>(x0_ + (sx + 0.5) * w_ / 320),
                                          static_cast<int>(y0_ + (sy + 0.5) * h_ / 200));
        return {Channel(p, image_->red_mask), Channel(p, image_->green_mask), Channel(p, image_->blue_mask)};
    }

    // A fingerprint of the whole picture: equal in two grabs when nothing
    // moved and no colour changed.
    uint64_t Fingerprint() const {
        uint64_t h = 1469598103934665603ull;
        for (int sy = 0; sy < 200; ++sy)
            for (int sx = 0; sx < 320; ++sx) {
                const Rgb c = At(sx, sy);
                h = (h ^ static_cast<uint64_t>(c.r << 16 | c.g << 8 | c.b)) * 1099511628211ull;
            }
        return h;
    }

private:
    static int Channel(unsigned long pixel, unsigned long mask) {
        if (!mask) return 0;
        const int shift = __builtin_ctzl(mask);
        return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
    }

    Display* display_;
    Window window_;
    XImage* image_ = nullptr;
    double x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

// The ball: the bright, nearly grey pixels inside the bats' lines (the
// target is purple and teal, the trail dim).
std::optional<std::pair<double, double>> FindBall(const View& view) {
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int sy = kTravelFirst; sy <= kTravelLast; ++sy)
        for (int sx = kTravelFirst; sx <= kTravelLast; ++sx) {
            const Rgb c = view.At(sx, sy);
            if (c.Min() >= 110 && c.Max() - c.Min() <= 60) {
                sumX += sx;
                sumY += sy;
                ++count;
            }
        }
    if (count == 0) return std::nullopt;
    return std::make_pair(sumX / count, sumY / count);
}

// A bat: the longest bright run along its strip (its caps and body; the
// rail's tick marks are single pixels), where it is at least 20 long.
std::optional<int> FindBat(const View& view, int bat) {
    int bestFirst = 0, bestLength = 0, first = -1, gap = 0;
    for (int along = kTravelFirst; along <= kTravelLast + 1; ++along) {
        bool bright = false;
        if (along <= kTravelLast) {
            const Rgb c = bat < 2 ? view.At(along, kStripLine[bat]) : view.At(kStripLine[bat], along);
            bright = c.Max() > 120;
        }
        if (bright) {
            if (first < 0) first = along;
            gap = 0;
        } else if (first >= 0 && ++gap > 2) {
            const int length = along - gap - first + 1;
            if (length > bestLength) bestFirst = first, bestLength = length;
            first = -1;
            gap = 0;
        }
    }
    if (bestLength < 20) return std::nullopt;
    return bestFirst + bestLength / 2;
}

class Keyboard {
public:
    explicit Keyboard(Display* display) : display_(display) {}
    void Type(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XFlush(display_);
        ++typed;
    }
    long typed = 0;

private:
    Display* display_;
};

struct Bat {
    int going = 0;  // as the keys typed left it: -1, 0, +1
    Clock::time_point lastKey{};
    int lastSeen = -1;
    Clock::time_point stillSince = Clock::now();
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelko-bat-bot WINDOW-ID SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zelko-bat-bot: cannot open the display\n");
        return 2;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "zelko-bat-bot: the display has no XTEST extension\n");
        return 2;
    }
    // A window that has gone is the game's end, not a reason to stop here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const auto end = Clock::now() + std::chrono::duration<double>(std::atof(argv[2]));

    View view(display, window);
    Keyboard keyboard(display);
    Bat bats[4];
    long ballFrames = 0;
    // A rally never stands still (the ball moves, the colours pulse), nor
    // does a fade; a picture that has not changed for a while is a wait
    // for a key.
    uint64_t lastPicture = 0;
    auto changedAt = Clock::now();
    auto waiting = [&](Clock::time_point now) {
        const uint64_t picture = view.Fingerprint();
        if (picture != lastPicture) lastPicture = picture, changedAt = now;
        return now - changedAt > 400ms;
    };
    auto lastSpace = Clock::now();
    auto lastAnyKey = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(10ms);
        if (!view.Grab()) continue;
        const auto now = Clock::now();
        if (waiting(now)) {
            // The round is over: Space for the next ball. A new serve
            // stands every bat still.
            if (now - lastSpace > 1s) {
                keyboard.Type(XK_space);
                lastSpace = now;
                for (Bat& b : bats) b.going = 0;
            }
            continue;
        }
        const auto ball = FindBall(view);
        if (!ball) continue;
        ++ballFrames;
        for (int i = 0; i < 4; ++i) {
            Bat& bat = bats[i];
            const auto pos = FindBat(view, i);
            if (!pos) continue;
            if (*pos != bat.lastSeen) bat.stillSince = now;
            // A key the game dropped: the bat stands although it should go.
            if (bat.going != 0 && now - bat.stillSince > 300ms && *pos > 24 && *pos < 176) bat.going = 0;
            bat.lastSeen = *pos;
            const double target = i < 2 ? ball->first : ball->second;
            const int want = target > *pos + kDeadZone ? 1 : target < *pos - kDeadZone ? -1 : 0;
            if (want == bat.going || now - bat.lastKey < 60ms || now - lastAnyKey < 20ms) continue;
            const int key = want == 0 ? (bat.going > 0 ? 1 : 0) : (want > 0 ? 1 : 0);
            keyboard.Type(KeySymOf(kBatKeys[i][key]));
            bat.going = want;
            bat.lastKey = lastAnyKey = now;
        }
    }
    // Hands off: the bats stand, and the ball soon gets past one. The wait
    // at the round's end is left to the caller.
    const auto giveUp = Clock::now() + 60s;
    bool roundOver = false;
    while (!roundOver && Clock::now() < giveUp) {
        std::this_thread::sleep_for(50ms);
        if (view.Grab()) roundOver = waiting(Clock::now());
    }
    std::printf("typed %ld keys; saw the ball in %ld pictures\n", keyboard.typed, ballFrames);
    XCloseDisplay(display);
    if (!roundOver) std::fprintf(stderr, "zelko-bat-bot: the rally did not end within a minute of letting go\n");
    return roundOver ? 0 : 1;
}
