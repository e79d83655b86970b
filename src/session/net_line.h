// A line between the two games of a network match: datagrams both ways.
// Reliable ones (the match's order of business) arrive once each and in the
// order sent; the others (the inputs) may be lost, held back or overtaken.
//
// The game's line is ENet (net_transport); tests and tools use a simulated
// one, in one process and without waiting: its time is whatever the caller
// says it is.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>

struct NetLine {
    virtual ~NetLine() = default;
    virtual void send(const std::string& bytes, bool reliable) = 0;
    // The next datagram that has arrived, and when (in the caller's ms);
    // false when none has.
    virtual bool receive(std::string* bytes, double* arrivedMs) = 0;
};

// What one direction of a simulated line does to what crosses it.
struct LineConditions {
    double delayMs = 0;        // one way
    double jitterMs = 0;       // each datagram up to this much sooner or later
    double lossPercent = 0;    // unreliable datagrams lost; a reliable one is sent again a round trip later
    double reorderPercent = 0; // datagrams held back a further 10 to 50 ms, so later ones overtake them
};

// Both ends of a simulated line. `now` is the time both ends live in, in ms;
// the caller moves it on. The same seed and the same sends give the same
// arrivals.
class SimulatedLine {
public:
    SimulatedLine(const LineConditions& toHost, const LineConditions& toJoiner, uint32_t seed, const double* now);
    NetLine* hostEnd() { return &ends_[0]; }
    NetLine* joinerEnd() { return &ends_[1]; }

private:
    struct Datagram {
        double arrives = 0;
        uint64_t order = 0;
        std::string bytes;
    };
    class End : public NetLine {
    public:
        void send(const std::string& bytes, bool reliable) override;
        bool receive(std::string* bytes, double* arrivedMs) override;
        SimulatedLine* line = nullptr;
        End* other = nullptr;
        LineConditions sending;           // what the line does to what this end sends
        std::deque<Datagram> incoming;    // what is on its way to this end
        double lastReliableArrival = 0;   // reliable datagrams keep their order
    };
    End ends_[2];
    std::mt19937 random_;
    const double* now_;
    uint64_t order_ = 0;
    double uniform(double from, double to);
};
