// A whole headless game with the bot at the controls, as `skyshaft --headless
// --autoplay --until 1200` plays it, pinned to one core. Reports:
//   speedup          game seconds per wall second (target: at least 300)
//   heaviest_frame   wall time of the costliest frame met, microseconds, and when (game s);
//                    heaviest_play_frame leaves out the first second (the scene being built)
//   frame_p999       the frame time 99.9 % of frames stay under, microseconds
//   max_live         the most scene objects alive at once
//   rss_growth_pct   growth of peak memory from the end of the first game minute to the end
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.h"

using namespace sky;

namespace {

long peakRssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void pinToOneCore() {
    int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

void BM_AutoplayGame(benchmark::State& st) {
    pinToOneCore();
    const double seconds = double(st.range(0));
    using Clock = std::chrono::steady_clock;
    double wall = 0, heaviest = 0, heaviestAt = 0, heaviestPlay = 0;
    size_t maxLive = 0;
    long rssMinute = 0, rssEnd = 0;
    // Frame times in whole microseconds, counted in a histogram that is all in memory
    // before the game starts, so that measuring adds nothing to the memory measured.
    std::vector<uint32_t> histogram(20000, 0);
    uint64_t frameCount = 0;
    for (auto _ : st) {
        app::Options o;
        o.headless = true;
        o.autoplay = true;
        o.seed = 3;
        o.until = seconds;
        o.data = std::string(SKY_SOURCE_DIR) + "/data";
        app::Session s(o);
        s.begin();
        auto start = Clock::now();
        for (;;) {
            auto f0 = Clock::now();
            bool more = s.step(1.f / 60);
            double us = std::chrono::duration<double, std::micro>(Clock::now() - f0).count();
            if (!more) break;
            ++histogram[std::min<size_t>(size_t(us), histogram.size() - 1)];
            ++frameCount;
            if (us > heaviest) {
                heaviest = us;
                heaviestAt = s.engine().time();
            }
            if (s.engine().time() > 1) heaviestPlay = std::max(heaviestPlay, us);
            maxLive = std::max(maxLive, s.engine().liveObjectCount());
            if (rssMinute == 0 && s.engine().time() >= 60) rssMinute = peakRssKb();
        }
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        rssEnd = peakRssKb();
    }
    double p999 = 0;
    for (uint64_t i = 0, below = 0; i < histogram.size(); ++i) {
        below += histogram[i];
        if (below * 1000 >= frameCount * 999) {
            p999 = double(i + 1);
            break;
        }
    }
    st.counters["speedup"] = seconds / wall;
    st.counters["heaviest_frame_us"] = heaviest;
    st.counters["heaviest_at_s"] = heaviestAt;
    st.counters["heaviest_play_frame_us"] = heaviestPlay;
    st.counters["frame_p999_us"] = p999;
    st.counters["frame_mean_us"] = wall * 1e6 / double(std::max<uint64_t>(frameCount, 1));
    st.counters["max_live"] = double(maxLive);
    st.counters["rss_minute_kb"] = double(rssMinute);
    st.counters["rss_end_kb"] = double(rssEnd);
    st.counters["rss_growth_pct"] = rssMinute ? 100.0 * double(rssEnd - rssMinute) / double(rssMinute) : 0;
}

}  // namespace

BENCHMARK(BM_AutoplayGame)->Arg(1200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
