/*
 * Settles each datagram's fate as it is sent: the sender's conditions and random draws drop it or
 * give it an arrival time in the other end's queue. Receiving takes out the earliest one already
 * due. Both ends draw from one generator, so the order of sends shapes the results.
 */
#include "session/net_line.h"

#include <algorithm>

SimulatedLine::SimulatedLine(const LineConditions& toHost, const LineConditions& toJoiner, uint32_t seed,
                             const double* now)
    : random_(seed), now_(now) {
    // The ends point into this object, so it must stay where it was built.
    for (int i = 0; i < 2; ++i) {
        ends_[i].line = this;
        ends_[i].other = &ends_[1 - i];
    }
    ends_[0].sending = toJoiner;  // what the host sends goes to the joiner
    ends_[1].sending = toHost;
}

double SimulatedLine::uniform(double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random_);
}

void SimulatedLine::End::send(const std::string& bytes, bool reliable) {
    SimulatedLine& l = *line;
    const LineConditions& c = sending;
    const double now = *l.now_;
    double arrives = now + c.delayMs + (c.jitterMs > 0 ? l.uniform(-c.jitterMs, c.jitterMs) : 0);
    if (l.uniform(0, 100) < c.reorderPercent) arrives += l.uniform(10, 50);
    if (l.uniform(0, 100) < c.lossPercent) {
        if (!reliable) return;
        arrives += 2 * c.delayMs + 50;  // noticed missing and sent again
    }
    // Jitter larger than the delay could otherwise put the arrival before the send.
    arrives = std::max(arrives, now);
    if (reliable) {
        // A reliable datagram due at 120 behind one due at 180 also gets 180; receive() then goes
        // by the lower order number.
        arrives = std::max(arrives, other->lastReliableArrival);
        other->lastReliableArrival = arrives;
    }
    other->incoming.push_back(Datagram{arrives, l.order_++, bytes});
}

bool SimulatedLine::End::receive(std::string* bytes, double* arrivedMs) {
    const double now = *line->now_;
    auto first = incoming.end();
    for (auto it = incoming.begin(); it != incoming.end(); ++it)
        if (it->arrives <= now &&
            (first == incoming.end() || it->arrives < first->arrives ||
             (it->arrives == first->arrives && it->order < first->order)))
            first = it;
    if (first == incoming.end()) return false;
    *bytes = std::move(first->bytes);
    *arrivedMs = first->arrives;
    incoming.erase(first);
    return true;
}
