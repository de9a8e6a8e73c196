/*
 * Turns keydown events on the page's screen element into game keystrokes. The page's own shortcuts
 * are picked out first; other keys pass through KeyOf, then KeystrokeOf, into the keyboard buffer.
 * The handler's return value decides whether the browser still acts on the key.
 */
#include "platform/web/input/keyboard.h"

#include <emscripten/html5.h>

#include <string_view>

#include "platform/machine.h"
#include "platform/web/input/keymap.h"
#include "platform/web/screen.h"

namespace platform::web::keyboard {

namespace {

constexpr const char* kScreen = "#screen";

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    if (event->ctrlKey || event->metaKey) return EM_FALSE;
    const std::string_view code = event->code;
    if (code == "F12") {
        if (!event->repeat) screen::Screenshot();
        return EM_TRUE;
    }
    if (code == "F11") {
        if (!event->repeat) screen::ToggleFullscreen();
        return EM_TRUE;
    }
    const auto press = KeyOf(event->key, code, event->shiftKey, event->altKey);
    if (!press) return EM_FALSE;
    if (IsFullscreenToggle(press->key, press->modifiers)) {
        // Auto-repeat would flip full screen back and forth while the keys are held. Ordinary
        // keystrokes below do repeat.
        if (!event->repeat) screen::ToggleFullscreen();
    } else if (const auto stroke = KeystrokeOf(press->key, press->modifiers)) {
        PushKeystroke(stroke->ascii, stroke->scan);
    }
    return EM_TRUE;
}

}  // namespace

void Begin() { emscripten_set_keydown_callback(kScreen, nullptr, EM_TRUE, OnKeyDown); }

void End() { emscripten_set_keydown_callback(kScreen, nullptr, EM_TRUE, nullptr); }

}  // namespace platform::web::keyboard
