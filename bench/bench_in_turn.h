#pragma once

// Ours and a peer's run in turn within each iteration, the order swapped every other one: on
// a shared machine whose load drifts over seconds, rows run one after the other can meet
// different machines, and pairs cannot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vesk::bench {

// The seconds fn takes.
template <typename Fn> double secondsOf(Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class InTurn {
public:
    enum class Stat { Mean, Median };

    // ours and peer each run their turn and return the seconds they timed (a turn may make its
    // inputs afresh first, untimed). Returns our seconds.
    template <typename Ours, typename Peer> double run(Ours&& ours, Peer&& peer) {
        double o = 0, p = 0;
        if (oursFirst_) {
            o = ours();
            p = peer();
        } else {
            p = peer();
            o = ours();
        }
        oursFirst_ = !oursFirst_;
        ours_.push_back(o);
        peer_.push_back(p);
        return o;
    }

    // The counters oursName and peerName (each side's mean or median, in ms) and ratio, the
    // peer's over ours.
    void report(benchmark::State& state, Stat stat, const char* oursName = "ours_ms",
                const char* peerName = "peer_ms") const {
        const double o = of(ours_, stat), p = of(peer_, stat);
        state.counters[oursName] = o * 1e3;
        state.counters[peerName] = p * 1e3;
        state.counters["ratio"] = o > 0 ? p / o : 0;
    }

private:
    static double of(std::vector<double> v, Stat stat) {
        if (v.empty())
            return 0.0;
        if (stat == Stat::Median) {
            std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
            return v[v.size() / 2];
        }
        double sum = 0;
        for (double x : v)
            sum += x;
        return sum / double(v.size());
    }

    bool oursFirst_ = true;
    std::vector<double> ours_, peer_;
};

} // namespace vesk::bench
