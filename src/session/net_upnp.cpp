/*
 * Asks the router over UPnP to forward the host's UDP port, renews that while hosting lasts and
 * withdraws it at the end. The router calls block, so they run on a worker thread, while the game
 * only starts it, polls for news and a notice, and stops it. The two sides meet in one
 * mutex-guarded record: text flows from worker to game, the stop flag the other way, and the done
 * flag answers it. The global pointer to that record is not itself guarded, so the public calls
 * that use it belong on one thread.
 */
#include "session/net_upnp.h"

#include "platform/sockets.h"
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long the search for the router listens for answers: a router on the
// home network answers within a few ms.
constexpr int kDiscoverMs = 300;
// UPnP's error for a router that takes only mappings without a lease.
constexpr int kOnlyPermanentLeases = 725;

// What the thread and the game share. It is never freed: a thread left
// behind at exit (a router that never answers) may still be using it.
struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    bool done = false;
    std::vector<std::pair<std::string, bool>> news;  // line, to standard error
    // Stays empty until a mapping has been made; a failed attempt leaves only news lines.
    std::string notice;
    double answeredMs = 0;
};
Shared* shared = nullptr;
// Must be joined or detached before another thread is assigned to it, or the program terminates;
// upnpStop does one or the other.
std::thread worker;
uint16_t mappedPort = 0;

// Takes the mutex itself, so the caller must not hold it: the lock is not recursive and the worker
// would hang.
void say(Shared* s, const std::string& line, bool toStderr) {
    std::lock_guard<std::mutex> lock(s->mu);
    s->news.emplace_back(line, toStderr);
}

// With no router found there is no known local address; lan is then null and the parenthesis is
// left out.
std::string byHand(uint16_t port, const char* lan) {
    const std::string p = std::to_string(port);
    return "for a friend on the internet, forward UDP port " + p + " to this computer" +
           (lan && *lan ? std::string(" (") + lan + ")" : std::string()) + " by hand in the router's settings";
}

// The router, found by a search of the local network or, for a test, at
// the description it names. 1 for an IGD on line, 2 for one off line, 0 for none.
int findRouter(UPNPUrls* urls, IGDdatas* data, char* lan, int lanSize) {
    const char* root = getenv("VEXHOLLOW_UPNP_ROOT_URL");
    if (root && *root) {
        if (UPNP_GetIGDFromUrl(root, urls, data, lan, lanSize) != 1) return 0;
        // A description that names no connection service is no gateway.
        if (urls->controlURL && *urls->controlURL && data->first.servicetype[0]) return 1;
        // The caller frees urls only after a nonzero result, so a rejected description has to be
        // released here.
        FreeUPNPUrls(urls);
        return 0;
    }
    int error = 0;
    UPNPDev* devices = upnpDiscover(kDiscoverMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices) return 0;
    const int r = UPNP_GetValidIGD(devices, urls, data, lan, lanSize);
    freeUPNPDevlist(devices);
    if (r == 1 || r == 2) return r;
    if (r == 3) FreeUPNPUrls(urls);  // some UPnP device, but no gateway
    return 0;
}

// The same port number is used outside and inside. A lease of 0 asks for a mapping without a time
// limit.
int addMapping(const UPNPUrls& urls, const IGDdatas& data, uint16_t port, const char* lan, int leaseS) {
    const std::string p = std::to_string(port);
    const std::string lease = std::to_string(leaseS);
    return UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, p.c_str(), p.c_str(), lan, "Vexhollow",
                               "UDP", nullptr, lease.c_str());
}

void work(Shared* s, uint16_t port, int leaseS, Clock::time_point start) {
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = {};
    auto answered = [&] {
        std::lock_guard<std::mutex> lock(s->mu);
        s->answeredMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // After this the worker no longer touches the shared record, which is what lets upnpStop join
    // it and free the record.
    auto finish = [&] {
        std::lock_guard<std::mutex> lock(s->mu);
        s->done = true;
        s->cv.notify_all();
    };
    if (findRouter(&urls, &data, lan, sizeof lan) == 0) {
        answered();
        say(s, "no router answered a request to forward UDP port " + std::to_string(port) + " (UPnP); " +
                   byHand(port, nullptr),
            true);
        finish();
        return;
    }
    char outside[64] = {};
    in_addr parsed{};
    // An answer counts only if it also parses as IPv4, so an empty or malformed one is treated as
    // unknown rather than passed on to a friend.
    const bool knowsOutside = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, outside) == 0 &&
                              inet_pton(AF_INET, outside, &parsed) == 1;
    int r = addMapping(urls, data, port, lan, leaseS);
    bool permanent = false;
    if (r == kOnlyPermanentLeases) {
        permanent = true;
        r = addMapping(urls, data, port, lan, 0);
    }
    // Taken after any second attempt, so the time covers the search, the address query and the
    // mapping, whether granted or refused.
    answered();
    if (r != 0) {
        const char* what = strupnperror(r);
        say(s, "the router refused to forward UDP port " + std::to_string(port) + " (UPnP error " + std::to_string(r) +
                   (what ? std::string(": ") + what : std::string()) + "); " + byHand(port, lan),
            true);
        FreeUPNPUrls(&urls);
        finish();
        return;
    }
    const std::string p = std::to_string(port);
    say(s, "the router forwards UDP port " + p + " to this computer (" + lan + ") " +
               (permanent ? std::string("until hosting ends (it takes no time limit)")
                          : "for " + std::to_string(leaseS) + " s at a time, renewed while hosting"),
        false);
    std::string notice;
    if (!knowsOutside) {
        notice = "the router did not say its outside address; tell your friend this network's address and port " + p;
        say(s, notice, true);
    } else {
        const std::string tell = std::string("tell your friend: vexhollow --join ") + outside + ":" + p;
        say(s, tell, false);
        notice = tell;
        // The join line has already gone out as news; only the notice on the screen is replaced by
        // the warning.
        if (addressIsPrivate(outside)) {
            notice = std::string("the router's outside address ") + outside +
                     " is a private one: a friend outside cannot reach this game this way";
            say(s, notice + " (another router or the provider's NAT stands beyond it); " +
                       "forward UDP port " + p + " on that one too, or play on the same network",
                true);
        }
    }
    {
        std::lock_guard<std::mutex> lock(s->mu);
        s->notice = notice;
    }
    // Renewed at half the lease until hosting ends.
    std::unique_lock<std::mutex> lock(s->mu);
    // A stop that arrived during the search or the mapping is seen here at once: the loop is
    // skipped and the fresh mapping removed straight away.
    while (!s->stop) {
        if (permanent) {
            s->cv.wait(lock, [&] { return s->stop; });
            break;
        }
        // Half of leaseS seconds is leaseS * 500 ms: a 120 s lease is renewed every 60,000 ms. The
        // wait returns true as soon as a stop is asked for, with the lock held again.
        if (s->cv.wait_for(lock, std::chrono::milliseconds(leaseS * 500), [&] { return s->stop; })) break;
        // Released during the router call so the game's polling never waits on the network, and
        // because say() needs the same mutex.
        lock.unlock();
        const int renewed = addMapping(urls, data, port, lan, leaseS);
        if (renewed != 0)
            say(s, "the router did not renew the forwarding of UDP port " + p + " (UPnP error " +
                       std::to_string(renewed) + ")",
                true);
        lock.lock();
    }
    lock.unlock();
    const int removed = UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, p.c_str(), "UDP", nullptr);
    say(s, removed == 0 ? "the router no longer forwards UDP port " + p
                        : "the router did not remove the forwarding of UDP port " + p + " (UPnP error " +
                              std::to_string(removed) + ")",
        removed != 0);
    FreeUPNPUrls(&urls);
    finish();
}

}  // namespace

void upnpStart(uint16_t port) {
    if (shared) return;
    int leaseS = kUpnpLeaseS;
    // Text that is not a positive number, for which atoi gives 0 or less, leaves the default lease
    // in place.
    if (const char* lease = getenv("VEXHOLLOW_UPNP_LEASE")) {
        const int l = atoi(lease);
        if (l > 0) leaseS = l;
    }
    shared = new Shared;
    mappedPort = port;
    // The worker gets its own copy of the pointer, so it can go on using its record after upnpStop
    // has cleared the global one.
    worker = std::thread(work, shared, port, leaseS, Clock::now());
}

bool upnpTakeNews(std::string* line, bool* toStderr) {
    if (!shared) return false;
    std::lock_guard<std::mutex> lock(shared->mu);
    if (shared->news.empty()) return false;
    *line = shared->news.front().first;
    *toStderr = shared->news.front().second;
    shared->news.erase(shared->news.begin());
    return true;
}

std::string upnpNotice() {
    if (!shared) return "";
    std::lock_guard<std::mutex> lock(shared->mu);
    return shared->notice;
}

// Reads 0 until the attempt has an outcome; finding no router counts as one.
double upnpAnsweredAfterMs() {
    if (!shared) return 0;
    std::lock_guard<std::mutex> lock(shared->mu);
    return shared->answeredMs;
}

void upnpStop(int waitMs) {
    if (!shared) return;
    bool done;
    {
        std::unique_lock<std::mutex> lock(shared->mu);
        shared->stop = true;
        shared->cv.notify_all();
        // The wait gives up the mutex so the worker can wake, remove the mapping and report done.
        // If the worker had already finished, as after a refusal, this returns at once.
        done = shared->cv.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return shared->done; });
    }
    if (done) {
        // The worker's last lines, such as the removal of the mapping, would otherwise be lost,
        // since nothing can be polled once the record is gone. The lock above is already released,
        // as upnpTakeNews takes it again.
        worker.join();
        std::string line;
        bool toStderr = false;
        while (upnpTakeNews(&line, &toStderr)) fprintf(toStderr ? stderr : stdout, "vexhollow: %s\n", line.c_str());
        fflush(stdout);
        delete shared;
    } else {
        // The router is too slow: the game does not wait for it. The lease
        // ends the mapping if it was made.
        worker.detach();
        fprintf(stderr, "vexhollow: the router did not answer within %d ms; it may still forward UDP port %u %s\n",
                waitMs, mappedPort, "until its lease ends");
    }
    // Lets a later upnpStart begin afresh with a new record, even if a detached worker still holds
    // the old one.
    shared = nullptr;
}

bool addressIsPrivate(const std::string& dotted) {
    in_addr a{};
    if (inet_pton(AF_INET, dotted.c_str(), &a) != 1) return false;
    const uint32_t v = ntohl(a.s_addr);
    // Compares the leading bits only; bits must be 1 to 32, as a shift by 32 is undefined. With 12
    // bits, 0xAC140101 and 0xAC100000 both shift down to 0xAC1 and match, while 0xAC200001 gives
    // 0xAC2 and does not.
    auto in = [v](uint32_t net, int bits) { return (v >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) ||  // RFC 1918
           in(0x64400000, 10) ||                                              // shared, a provider's NAT
           in(0x7F000000, 8) || in(0xA9FE0000, 16) || in(0x00000000, 8);      // loopback, link-local, none
}
