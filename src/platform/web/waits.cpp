/*
 * Paces the game's waits on a fixed retrace grid and measures how closely they keep to it.
 * NextPoint gives the due time, SleepUntil hands over to the browser until then, and the wake-up
 * is reported to Reached, or to Woke for a replay. Either one shifts the grid's origin after a
 * stall; Reached otherwise gathers the sums that Figures turns into a mean period.
 */
#include "platform/web/waits.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/retrace_grid.h"

namespace platform::web {

double NowMs() { return emscripten_get_now(); }

void SleepUntil(double until) {
    // A timer fires no sooner than asked: rounded up, the wake-up is on
    // time or a little late, never early (an early one costs another turn,
    // which the browser makes at least 4 ms long).
    const double left = until - NowMs();
    emscripten_sleep(left > 0 ? static_cast<unsigned>(std::ceil(left)) : 0);
}

bool PageHidden() {
    return EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0;
}

RetraceGrid& Grid() {
    static RetraceGrid grid;
    return grid;
}

double RetraceGrid::NextPoint(double now, int64_t& index) const {
    const auto elapsed = static_cast<int64_t>((now - origin_) * 1e6);
    index = retrace_grid::IndexAfterNanos(elapsed);
    return origin_ + static_cast<double>(retrace_grid::PointNanos(index)) / 1e6;
}

void RetraceGrid::Stalled(double late) {
    // Point numbers carry on unchanged: a point due at 1000 but reached at 1300 moves the origin
    // by 300, so that same point now lies at 1300.
    origin_ += late;
    ++counts_.stalls;
    // The figures measure the pace; a stall is no part of it.
    counts_.firstIndex = -1;
    counts_.fitted = counts_.sk = counts_.st = counts_.skk = counts_.skt = 0;
}

void RetraceGrid::Woke(double late) {
    if (late > kStallMs) Stalled(late);
}

void RetraceGrid::Reached(int64_t index, double due, double woke, bool chained) {
    const double late = woke - due;
    if (late > kStallMs) return Stalled(late);
    Counts& f = counts_;
    ++f.retraces;
    // With 10 as the last point and 13 reached now, points 11 and 12 were missed.
    if (chained && f.lastIndex >= 0 && index > f.lastIndex + 1)
        f.missed += static_cast<uint64_t>(index - f.lastIndex - 1);
    if (f.firstIndex < 0) {
        f.firstIndex = index;
        f.firstWake = woke;
    }
    f.lastIndex = index;
    f.lastWake = woke;
    const double k = static_cast<double>(index - f.firstIndex), t = woke - f.firstWake;
    ++f.fitted;
    f.sk += k;
    f.st += t;
    f.skk += k * k;
    f.skt += k * t;
    f.lateSum += late;
    f.lateMax = std::max(f.lateMax, late);
}

std::string RetraceGrid::Figures(bool reset) {
    const Counts& f = counts_;
    const double n = f.fitted;
    // Zero until two different points are in, which would make the slope a division by zero. For
    // wake-ups 0 and 14.3 ms at points 0 and 1 it is 2 * 1 - 1 = 1, and the slope 28.6 - 14.3 =
    // 14.3.
    const double spread = n * f.skk - f.sk * f.sk;
    const double meanPeriod = f.firstIndex >= 0 && spread > 0 ? (n * f.skt - f.sk * f.st) / spread : 0.0;
    char json[400];
    std::snprintf(json, sizeof json,
                  "{\"retraces\":%llu,\"missedRetraces\":%llu,\"stalls\":%llu,\"measuredMs\":%.3f,"
                  "\"meanPeriodMs\":%.6f,\"gridPeriodMs\":%.6f,\"lateMeanMs\":%.3f,\"lateMaxMs\":%.3f}",
                  static_cast<unsigned long long>(f.retraces), static_cast<unsigned long long>(f.missed),
                  static_cast<unsigned long long>(f.stalls), f.lastWake - f.firstWake, meanPeriod, 1000.0 / kRetraceHz,
                  f.retraces > 0 ? f.lateSum / static_cast<double>(f.retraces) : 0.0, f.lateMax);
    // Only after the text is made, since f refers to these counts. The origin stays, so a reset
    // does not disturb the pace.
    if (reset) counts_ = {};
    return json;
}

}  // namespace platform::web
