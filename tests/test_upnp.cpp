// The host's request to the router, against a fake router on loopback
// (its description named by VEXHOLLOW_UPNP_ROOT_URL, so no search leaves
// this machine): one that takes only permanent mappings, one that refuses,
// and ones answering garbage, a huge reply or nothing for a long while.
// Whatever it does, the request runs beside the game's turns, never in them.
// The real router daemon is in tests/net_namespaces.sh.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/net_upnp.h"

namespace {

enum class Router { PermanentOnly, Refuses, Garbage, Huge, Slow };

// The service sits three devices deep, so the client has to walk the tree to find it. Its control
// URL is only a path, to be joined to the address the description came from.
const char* kDescription =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<controlURL>/ctl</controlURL><eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL>"
    "</service></serviceList></device></deviceList></device></deviceList></device></root>";

std::string soap(const std::string& body) {
    const std::string xml =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body +
        "</s:Body></s:Envelope>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(xml.size()) +
           "\r\nConnection: close\r\n\r\n" + xml;
}

std::string fault(int code) {
    // A fault travels with status 200 like any other answer, so only the errorCode in the body
    // gives it away.
    return soap("<s:Fault><detail><UPnPError><errorCode>" + std::to_string(code) +
                "</errorCode></UPnPError></detail></s:Fault>");
}

// A router on a thread: one connection at a time, each answered as its kind does.
class FakeRouter {
public:
    explicit FakeRouter(Router kind) : kind_(kind) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, which lets the kernel pick a free one; getsockname reads it
        // back for the url.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        listen(fd_, 8);
        url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/rootDesc.xml";
        // Started last, because the thread uses fd_ at once. The socket already listens, so a
        // client quicker than the thread waits in the queue.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeRouter() {
        // The order matters: release ends the slow router's wait, shutdown makes a blocked accept
        // return with an error on Linux, and only then can join come back.
        release = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::vector<std::string> asked() {
        // The router's thread may still be adding entries, so the list is copied under the lock.
        std::lock_guard<std::mutex> lock(mu_);
        return asked_;
    }
    std::string url;
    std::atomic<bool> release{false};  // the slow router answers once the test says so

private:
    void serve() {
        for (;;) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buffer[4096];
            ssize_t n;
            // The headers, then the body a SOAP request announces.
            while (request.find("\r\n\r\n") == std::string::npos && (n = recv(c, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, static_cast<size_t>(n));
            const size_t length = request.find("Content-Length: ");
            const size_t bodyAt = request.find("\r\n\r\n") + 4;
            if (length != std::string::npos) {
                // 16 is the length of the header name with its colon and space. A body that starts
                // at byte 200 with a length of 300 means reading on until 500 bytes are in. A GET
                // announces no body and skips this.
                const size_t want = bodyAt + static_cast<size_t>(atoi(request.c_str() + length + 16));
                while (request.size() < want && (n = recv(c, buffer, sizeof buffer, 0)) > 0)
                    request.append(buffer, static_cast<size_t>(n));
            }
            answer(c, request);
            close(c);
        }
    }
    void answer(int c, const std::string& request) {
        auto sendAll = [c](const std::string& bytes) {
            for (size_t at = 0; at < bytes.size();) {
                // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // hung-up client into an error return; otherwise SIGPIPE would end the whole test
                // program.
                const ssize_t n = send(c, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0) return;
                at += static_cast<size_t>(n);
            }
        };
        std::string action = request.rfind("GET ", 0) == 0 ? "description" : "?";
        // A SOAP request names its action after a #, which keeps the search from matching the bare
        // word elsewhere. A POST with none of these stays "?".
        for (const char* a : {"AddPortMapping", "DeletePortMapping", "GetExternalIPAddress"})
            if (request.find(std::string("#") + a) != std::string::npos) action = a;
        const size_t lease = request.find("<NewLeaseDuration>");
        // 18 is the length of the tag, so a lease of 0 is noted as "AddPortMapping 0"; requests
        // without a lease keep the bare name.
        if (lease != std::string::npos) action += " " + std::to_string(atoi(request.c_str() + lease + 18));
        {
            std::lock_guard<std::mutex> lock(mu_);
            // Noted before anything is sent, so a request is in the list by the time its client
            // has the answer.
            asked_.push_back(action);
        }
        switch (kind_) {
        case Router::Garbage: {
            static const char junk[] = "\x00\xff\r\n\r\n<<<>>>&&&\x01 not HTTP";
            // The junk starts with a zero byte, so its size is given outright; built as a C string
            // it would be empty. The 1 taken off is the closing zero.
            sendAll(std::string(junk, sizeof junk - 1));
            return;
        }
        case Router::Huge: {
            // 512 chunks of 65536 bytes make exactly the 33554432 announced, so the length is true
            // and only the size is unusual.
            sendAll("HTTP/1.1 200 OK\r\nContent-Length: 33554432\r\n\r\n");
            const std::string chunk(65536, '<');
            for (int i = 0; i < 512; ++i) sendAll(chunk);
            return;
        }
        case Router::Slow:
            while (!release) usleep(1000);
            return;  // and then nothing at all
        default: break;
        }
        if (action == "description") {
            sendAll("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                    std::to_string(strlen(kDescription)) + "\r\nConnection: close\r\n\r\n" + kDescription);
        } else if (action == "GetExternalIPAddress") {
            sendAll(soap("<u:GetExternalIPAddressResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                         "<NewExternalIPAddress>100.64.7.7</NewExternalIPAddress></u:GetExternalIPAddressResponse>"));
        } else if (action.rfind("AddPortMapping", 0) == 0) {
            // The refusing router answers 718 whatever the lease. The other answers 725 until the
            // lease is 0, so the client has to ask a second time.
            if (kind_ == Router::Refuses) sendAll(fault(718));
            else if (action != "AddPortMapping 0") sendAll(fault(725));  // OnlyPermanentLeasesSupported
            else sendAll(soap("<u:AddPortMappingResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"/>"));
        } else {
            sendAll(soap("<u:DeletePortMappingResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"/>"));
        }
    }
    Router kind_;
    int fd_ = -1;
    std::thread thread_;
    std::mutex mu_;
    std::vector<std::string> asked_;
};

// Turns like the game's frames until the router's answer is in; each turn
// only looks (the game prints and draws what it finds). The lines said.
std::vector<std::string> turnsUntilAnswered(FakeRouter* router, int* turnsBeforeRelease) {
    std::vector<std::string> said;
    std::string line;
    bool toStderr = false;
    // The first news ends the loop, and the read after it picks up lines that came in meanwhile.
    // Without news it gives up after 3000 turns of 2 ms, at least 6 seconds, and returns an empty
    // list.
    for (int turn = 0; said.empty() && turn < 3000; ++turn) {
        if (turn == 30) router->release = true;  // 30 turns went by without it
        // Turns 0 to 29 count, as release is already set when turn 30 gets here. The number is
        // added to, so the caller starts it at 0.
        if (!router->release) ++*turnsBeforeRelease;
        while (upnpTakeNews(&line, &toStderr)) said.push_back(line);
        usleep(2000);
    }
    while (upnpTakeNews(&line, &toStderr)) said.push_back(line);
    return said;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

struct RouterCase {
    Router kind;
    const char* says;
};

}  // namespace

TEST(Upnp, ARouterThatTakesOnlyPermanentMappingsGetsOneRemovedWhenHostingEnds) {
    FakeRouter router(Router::PermanentOnly);
    // Set before upnpStart, so that the request finds the fake router from its first step.
    setenv("VEXHOLLOW_UPNP_ROOT_URL", router.url.c_str(), 1);
    upnpStart(24680);
    int turns = 0;
    const std::string said = joined(turnsUntilAnswered(&router, &turns));
    // Its outside address is a provider's shared one: said so, and shown.
    EXPECT_NE(said.find("until hosting ends"), std::string::npos) << said;
    EXPECT_NE(said.find("tell your friend: vexhollow --join 100.64.7.7:24680"), std::string::npos) << said;
    EXPECT_NE(said.find("a friend outside cannot reach this game this way"), std::string::npos) << said;
    EXPECT_NE(upnpNotice().find("private"), std::string::npos) << upnpNotice();
    // Hosting ends here, and the removal has to be in the list read right after.
    upnpStop(kUpnpStopMs);
    const std::vector<std::string> asked = router.asked();
    // The last three entries are checked from the end: the timed lease, the permanent one after
    // error 725, then the removal. At least one request, the description, comes before them, hence
    // four.
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[asked.size() - 3], "AddPortMapping " + std::to_string(kUpnpLeaseS));
    EXPECT_EQ(asked[asked.size() - 2], "AddPortMapping 0");
    EXPECT_EQ(asked.back(), "DeletePortMapping");
    unsetenv("VEXHOLLOW_UPNP_ROOT_URL");
}

TEST(Upnp, ARouterThatRefusesOrBabblesOrStallsLeavesOneLineAndTheGameGoingOn) {
    const RouterCase cases[] = {
        {Router::Refuses, "the router refused to forward UDP port 24680 (UPnP error 718"},
        {Router::Garbage, "no router answered"},
        {Router::Huge, "no router answered"},
        {Router::Slow, "no router answered"},
    };
    for (const RouterCase& c : cases) {
        FakeRouter router(c.kind);
        setenv("VEXHOLLOW_UPNP_ROOT_URL", router.url.c_str(), 1);
        upnpStart(24680);
        int turnsBeforeRelease = 0;
        const std::vector<std::string> said = turnsUntilAnswered(&router, &turnsBeforeRelease);
        ASSERT_EQ(said.size(), 1u) << joined(said);
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("forward UDP port 24680 to this computer"), std::string::npos) << said[0];
        EXPECT_EQ(upnpNotice(), "");
        // The stalled router held no turn: 30 went by while it said nothing.
        if (c.kind == Router::Slow) {
            // The count is exact for the stalled router only; the others may answer sooner and end
            // the turns early.
            EXPECT_EQ(turnsBeforeRelease, 30);
        }
        // The request is stopped while its router still exists, as the router is destroyed at the
        // end of this pass.
        upnpStop(kUpnpStopMs);
        unsetenv("VEXHOLLOW_UPNP_ROOT_URL");
    }
}

TEST(Upnp, PrivateAndSharedOutsideAddressesAreTold) {
    // The values sit near the ends of the ranges: 172.16 to 172.31 and 100.64 to 100.127 count as
    // private, while 172.32 and 100.128 below are just outside.
    for (const char* a : {"10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1", "100.64.0.1", "100.127.255.254"})
        EXPECT_TRUE(addressIsPrivate(a)) << a;
    // Text that is no address counts as not private, so it must give false rather than an error.
    for (const char* a : {"8.8.8.8", "172.32.0.1", "100.128.0.1", "192.169.0.1", "203.0.114.9", "not an address"})
        EXPECT_FALSE(addressIsPrivate(a)) << a;
}
