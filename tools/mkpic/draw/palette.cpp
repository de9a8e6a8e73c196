#include "draw/palette.h"

#include <initializer_list>

namespace mkpic {
namespace {

struct Stop {
    int entry;
    int r, g, b;
};

void Set(Palette& p, int entry, int r, int g, int b) {
    p[entry * 3 + 0] = static_cast<uint8_t>(r);
    p[entry * 3 + 1] = static_cast<uint8_t>(g);
    p[entry * 3 + 2] = static_cast<uint8_t>(b);
}

// Straight lines between the stops, rounded to the nearest intensity.
void Ramp(Palette& p, std::initializer_list<Stop> stops) {
    const Stop* prev = nullptr;
    for (const Stop& s : stops) {
        if (!prev) {
            Set(p, s.entry, s.r, s.g, s.b);
        } else {
            const int n = s.entry - prev->entry;
            for (int k = 1; k <= n; ++k) {
                auto mix = [&](int a, int b) { return (a * (n - k) * 2 + b * k * 2 + n) / (2 * n); };
                Set(p, prev->entry + k, mix(prev->r, s.r), mix(prev->g, s.g), mix(prev->b, s.b));
            }
        }
        prev = &s;
    }
}

Palette BuildShared() {
    Palette p{};
    Ramp(p, {{1, 3, 3, 5}, {8, 28, 29, 34}, {12, 48, 50, 55}, {15, 63, 63, 63}});
    Ramp(p, {{16, 2, 4, 10}, {22, 12, 18, 32}, {27, 30, 40, 54}, {31, 54, 60, 63}});
    Ramp(p, {{32, 1, 1, 5}, {38, 5, 6, 17}, {43, 11, 13, 32}, {47, 22, 24, 48}});
    Ramp(p, {{48, 4, 1, 9}, {54, 20, 4, 30}, {59, 42, 14, 46}, {63, 62, 38, 58}});
    Ramp(p, {{64, 14, 0, 0}, {68, 38, 5, 0}, {72, 58, 24, 0}, {76, 63, 48, 6}, {79, 63, 63, 46}});
    // Trail: a fading comet tail, still just visible over the darkest field tiles.
    Ramp(p, {{80, 46, 63, 63}, {82, 24, 50, 60}, {87, 5, 12, 22}});
    // Pulse colours: every component below 32, so that the doubled phase is
    // twice as bright instead of wrapping round to a dark colour.
    Set(p, 88, 6, 20, 30);  // deflector edges: cyan
    Set(p, 89, 30, 12, 3);  // panel lamps: orange
    Set(p, 90, 24, 6, 30);  // bonus core: violet
    Set(p, 91, 18, 15, 4);  // bat track studs: gold
    Set(p, 92, 4, 26, 10);  // panel LEDs: green
    Ramp(p, {{93, 40, 44, 52}, {95, 63, 63, 63}});
    Ramp(p, {{96, 0, 4, 6}, {102, 4, 24, 30}, {107, 18, 48, 52}, {111, 48, 63, 63}});
    Ramp(p, {{112, 5, 6, 9}, {117, 24, 26, 32}});
    Ramp(p, {{118, 22, 9, 0}, {122, 50, 30, 4}, {125, 63, 52, 16}, {127, 63, 63, 46}});
    Ramp(p, {{128, 8, 0, 1}, {134, 40, 5, 4}, {139, 62, 24, 16}, {143, 63, 50, 42}});
    Set(p, 144, 14, 30, 63);
    Set(p, 145, 30, 46, 63);
    Set(p, 146, 48, 60, 63);
    Ramp(p, {{147, 0, 6, 2}, {152, 6, 32, 10}, {156, 28, 56, 20}, {159, 50, 63, 44}});
    Ramp(p, {{160, 2, 3, 9}, {166, 10, 14, 28}, {171, 28, 36, 52}, {175, 52, 58, 63}});
    Ramp(p, {{176, 10, 5, 0}, {182, 44, 26, 0}, {187, 63, 48, 8}, {191, 63, 63, 42}});
    Ramp(p, {{192, 0, 2, 10}, {198, 6, 14, 44}, {203, 22, 38, 63}, {207, 48, 56, 63}});
    Ramp(p, {{208, 3, 1, 7}, {214, 16, 6, 26}, {219, 38, 22, 48}, {223, 60, 48, 63}});
    // Player colours: the hues the winners' pulse uses, at rest a little softer.
    Set(p, 224, 58, 14, 10);
    Set(p, 225, 60, 54, 8);
    Set(p, 226, 14, 52, 16);
    Set(p, 227, 16, 28, 63);
    Set(p, 228, 63, 42, 36);
    Set(p, 229, 42, 6, 4);
    Set(p, 230, 63, 61, 40);
    Set(p, 231, 46, 38, 0);
    Set(p, 232, 40, 63, 40);
    Set(p, 233, 6, 36, 10);
    Set(p, 234, 40, 50, 63);
    Set(p, 235, 8, 16, 50);
    Ramp(p, {{236, 2, 8, 18}, {239, 14, 34, 50}, {241, 34, 54, 63}, {243, 60, 63, 63}});
    Set(p, 255, 63, 63, 63);
    return p;
}

}  // namespace

uint8_t RampAt(int first, int count, int level) {
    if (level < 0) level = 0;
    if (level > count - 1) level = count - 1;
    return static_cast<uint8_t>(first + level);
}

Palette BuildGamePalette() { return BuildShared(); }

Palette BuildMenuPalette() {
    Palette p = BuildShared();
    // The hidden marks of the options panel: invisible until the hidden key
    // flashes one of them.
    for (int e = pal::kHidden; e < pal::kHidden + 10; ++e) Set(p, e, 0, 0, 0);
    return p;
}

}  // namespace mkpic
