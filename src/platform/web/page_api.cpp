// What the page's script asks of the game (zelko-page.js wraps these as
// Module.stats(), Module.shownFrame() and Module.replayReport()).
#include <emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/web/screen.h"
#include "platform/web/waits.h"
#include "record/recorder.h"

namespace {
std::string gAnswer;
}

extern "C" {

// The pace and picture figures as one JSON object; `reset` starts them afresh.
EMSCRIPTEN_KEEPALIVE const char* zelko_web_stats(int reset) {
    std::string pace = platform::web::Grid().Figures(reset != 0);
    std::string picture = platform::web::screen::Figures(reset != 0);
    pace.pop_back();
    gAnswer = pace + "," + picture.substr(1);
    return gAnswer.c_str();
}

// The picture last drawn on the canvas: 64000 bytes of video memory, the
// 768 bytes of the colour table, then the canvas's width and height.
EMSCRIPTEN_KEEPALIVE const void* zelko_web_shown_frame() { return &platform::web::screen::Shown(); }

// How the replay went, as JSON (all zero when nothing was replayed).
EMSCRIPTEN_KEEPALIVE const char* zelko_web_replay_report() {
    const record::ReplayReport& r = record::Report();
    char json[400];
    std::snprintf(json, sizeof json,
                  "{\"ended\":%s,\"interrupted\":%s,\"exitCode\":%d,\"frames\":%" PRIu64 ",\"checksPassed\":%" PRIu64
                  ",\"stateHash\":\"%016" PRIX64 "\",\"mismatch\":%s}",
                  r.ended ? "true" : "false", r.interrupted ? "true" : "false", r.exitCode, r.frames, r.checksPassed,
                  r.finalCheck, r.mismatch ? "true" : "false");
    gAnswer = json;
    return gAnswer.c_str();
}
}
