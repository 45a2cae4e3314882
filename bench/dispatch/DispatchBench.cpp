// The receive path and the dispatcher over a realistic message mix, against the least work any receive
// path must do: a plain loop that cuts the same bytes at the terminator into views of the message texts,
// without copying or allocating, and does nothing else. Prints
// `dispatch: ours X ns/msg, split loop (views) Y ns/msg, ratio X/Y`.
//
// The mix is the load test's stream (tests/soak/ServerStream.h): characters walking, being made,
// changed and erased, objects, chat lines, the user's place, names, music, and the player's inventory,
// vitals, levels and trade. Both sides get the bytes in the same arrivals of 16 KiB, as a socket hands
// them over. Ours runs them through the session's data notification into the dispatcher and the
// handlers, with the client's state behind them (tests/support/ClientCore.h) and windows that do
// nothing. Before any timing, one pass of ours is checked message by message against what each message
// must have changed, and the split loop's texts are checked against the stream cut in one piece.
//
// Times are the thread's own processor time (its system time included), so that other programs on a
// shared machine do not count against either side.

#include "ClientCore.h"
#include "ServerStream.h"

#include "net/Framing.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace veyra;

constexpr std::size_t MixMessages = 200'000;
constexpr int MixCharacters = 300;
constexpr std::size_t ArrivalBytes = 16 * 1024;

struct Setup {
    std::string folder;
    soak::StreamData stream;
    std::vector<std::string_view> arrivals;
    std::vector<double> oursNs;
    std::vector<double> splitNs;
};

Setup* setup = nullptr;

double ThreadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double RunOurs(test::ClientCore& core)
{
    const double start = ThreadNs();
    for (std::string_view arrival : setup->arrivals)
        core.session.OnSocketData(arrival);
    const double stop = ThreadNs();
    benchmark::DoNotOptimize(core.world->Chars[1].Pos);
    return stop - start;
}

// The reference: cut each arrival at the terminator into views of the message texts, in place, and hand
// them to nobody. A message split between two arrivals is joined in one of two buffers that are reused,
// so that no message is copied or allocated except the one per arrival that straddles its end. When
// `seen` is given, every text is also handed to it (for the check before timing).
double RunSplitLoop(std::size_t& messages, const std::function<void(std::string_view)>& seen = {})
{
    const double start = ThreadNs();
    std::string carried; // the unfinished end of the last arrival
    std::string joined;  // the message completed with it, alive while this arrival's views are
    carried.reserve(ArrivalBytes);
    joined.reserve(ArrivalBytes);
    std::vector<std::string_view> texts;
    texts.reserve(ArrivalBytes);
    std::size_t count = 0;
    for (std::string_view arrival : setup->arrivals) {
        texts.clear();
        std::size_t from = 0;
        for (std::size_t end; (end = arrival.find(MessageTerminator, from)) != std::string_view::npos; from = end + 1) {
            if (carried.empty()) {
                texts.push_back(arrival.substr(from, end - from));
            } else {
                carried.append(arrival.substr(from, end - from));
                std::swap(carried, joined);
                carried.clear();
                texts.push_back(joined);
            }
        }
        carried.append(arrival.substr(from));
        count += texts.size();
        benchmark::DoNotOptimize(texts.data());
        if (seen)
            for (std::string_view text : texts)
                seen(text);
    }
    const double stop = ThreadNs();
    messages = count;
    return stop - start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Both sides take turns within each iteration, so that a noisy neighbour slows both alike. Whichever
// runs second finds part of the stream still in the caches from the first, so the order alternates.
void BM_DispatchAlternating(benchmark::State& state)
{
    const double count = static_cast<double>(setup->stream.expected.size());
    std::size_t iteration = 0;
    for (auto _ : state) {
        // Everything the handlers reach is fresh for each pass, so that every pass handles the same
        // messages. Made before either side runs: building it sweeps the caches.
        test::ClientCore core(setup->folder);
        soak::PrepareWorld(*core.world, setup->folder);
        std::size_t split = 0;
        double ours = 0;
        double reference = 0;
        if (iteration++ % 2 == 0) {
            ours = RunOurs(core) / count;
            reference = RunSplitLoop(split) / count;
        } else {
            reference = RunSplitLoop(split) / count;
            ours = RunOurs(core) / count;
        }
        if (split != setup->stream.expected.size())
            state.SkipWithError("the split loop counted another number of messages");
        setup->oursNs.push_back(ours);
        setup->splitNs.push_back(reference);
        state.SetIterationTime(ours * count / 1e9);
    }
    state.counters["ours_ns_per_msg"] = Median(setup->oursNs);
    state.counters["split_ns_per_msg"] = Median(setup->splitNs);
}
BENCHMARK(BM_DispatchAlternating)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    Setup state;
    setup = &state;
    std::string pattern = (std::filesystem::temp_directory_path() / "veyra-dispatch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "dispatch: no temporary folder\n");
        return 1;
    }
    state.folder = pattern + "/";
    state.stream = soak::MakeStream(MixMessages, MixCharacters, 7);
    for (std::size_t at = 0; at < state.stream.bytes.size(); at += ArrivalBytes)
        state.arrivals.push_back(std::string_view(state.stream.bytes).substr(at, ArrivalBytes));

    int status = 0;
    {
        // The checked pass: the same arrivals, with windows that check every message's effect.
        test::ClientCore core(state.folder);
        soak::PrepareWorld(*core.world, state.folder);
        soak::StreamChecker checker(state.stream, *core.world, core.protocol, core.audio, core.player);
        core.context.ui = &checker;
        for (std::string_view arrival : state.arrivals)
            core.session.OnSocketData(arrival);
        if (!checker.Done() || checker.Failures() != 0) {
            std::fprintf(stderr, "dispatch: the checked pass failed (%zu of %zu windows, %llu failures)\n",
                         checker.WindowsSeen(), state.stream.windowEnds.size(),
                         static_cast<unsigned long long>(checker.Failures()));
            for (const std::string& failure : checker.FailureTexts())
                std::fprintf(stderr, "  %s\n", failure.c_str());
            status = 1;
        }
    }

    if (status == 0) {
        // The reference must see exactly the messages of the stream, joined across arrivals correctly.
        std::vector<std::string_view> whole;
        std::string_view rest(state.stream.bytes);
        for (std::size_t end; (end = rest.find(MessageTerminator)) != std::string_view::npos; rest.remove_prefix(end + 1))
            whole.push_back(rest.substr(0, end));
        std::size_t next = 0;
        std::size_t wrong = 0;
        std::size_t count = 0;
        RunSplitLoop(count, [&](std::string_view text) {
            wrong += next >= whole.size() || whole[next] != text;
            ++next;
        });
        if (wrong != 0 || next != whole.size() || whole.size() != state.stream.expected.size()) {
            std::fprintf(stderr, "dispatch: the split loop's texts differ from the stream (%zu wrong, %zu of %zu)\n",
                         wrong, next, whole.size());
            status = 1;
        }
    }
    if (status == 0) {
        std::printf("dispatch: %zu messages, %zu bytes, %zu arrivals; every message checked once\n",
                    state.stream.expected.size(), state.stream.bytes.size(), state.arrivals.size());
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(state.folder);
    if (status != 0 || state.oursNs.empty())
        return 1;
    const double ours = Median(state.oursNs);
    const double split = Median(state.splitNs);
    std::printf("dispatch: ours %.1f ns/msg, split loop (views) %.1f ns/msg, ratio %.2f\n", ours, split, ours / split);
    return 0;
}
