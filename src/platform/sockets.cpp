/*
 * Opens IPv4 datagram sockets, waits on them and lists the networks' broadcast addresses, with one
 * set of functions over Winsock and another over POSIX calls. Both sets make the socket
 * non-blocking, so waitReadable is where a caller spends its waiting time and a read afterwards
 * returns at once. A failed step gives -1 or an empty list, and socketError then turns the
 * system's last error into words, so it has to be asked before another call replaces that error.
 */
#include "platform/sockets.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <iphlpapi.h>
#include <mswsock.h>
#include <windows.h>

#include <memory>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {
// Winsock wants starting once per process before any socket call.
bool winsockStarted() {
    // The static runs its initialiser once, even with several threads calling, and keeps the
    // result: a failed start is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
}  // namespace

int openUdpSocket() {
    if (!winsockStarted()) return -1;
    const SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return -1;
    // A datagram that met a closed port would otherwise fail the next read.
    BOOL reportReset = FALSE;
    DWORD unused = 0;
    // The result is not looked at: the socket is handed out whether or not the option took.
    WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &unused, nullptr, nullptr);
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return -1;
    }
    return static_cast<int>(s);
}

void closeSocket(int fd) { closesocket(static_cast<SOCKET>(fd)); }

std::string socketError() {
    const int code = WSAGetLastError();
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
                       0, text, sizeof text, nullptr) == 0)
        return "Winsock error " + std::to_string(code);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s;
}

// The outcome of the poll is dropped, so data, an error and a timeout look alike: the caller has
// to try a read to find out. With ms 0 it returns at once, with a negative ms it waits without
// limit.
void waitReadable(int fd, int ms) {
    WSAPOLLFD p{};
    p.fd = static_cast<SOCKET>(fd);
    p.events = POLLRDNORM;
    WSAPoll(&p, 1, ms);
}

std::vector<uint32_t> broadcastAddresses() {
    std::vector<uint32_t> found;
    ULONG size = 16 * 1024;
    std::unique_ptr<unsigned char[]> buffer;
    ULONG r = ERROR_BUFFER_OVERFLOW;
    // A buffer that is too small makes the call store the size it needs in size, which the next
    // try allocates. Adapters may appear in between, hence more than two tries.
    for (int tries = 0; tries < 3 && r == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.reset(new unsigned char[size]);
        r = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                 nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    if (r != NO_ERROR) return found;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            // Prefixes of 31 and 32 bits leave no room for a broadcast address.
            if (u->Address.lpSockaddr->sa_family != AF_INET || u->OnLinkPrefixLength > 30) continue;
            const uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr);
            // Prefix 24 gives the mask 0xFFFFFF00, so the line below sets the last byte to 255.
            // Prefix 0 is apart because shifting 32 bits by 32 is undefined.
            const uint32_t mask = u->OnLinkPrefixLength == 0 ? 0 : ~0u << (32 - u->OnLinkPrefixLength);
            found.push_back(htonl(address | ~mask));
        }
    }
    return found;
}

#else

// Both flags are set as the socket is created, leaving no moment in which a child process could
// inherit it.
int openUdpSocket() { return socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

void closeSocket(int fd) { close(fd); }

std::string socketError() { return strerror(errno); }

void waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
}

std::vector<uint32_t> broadcastAddresses() {
    std::vector<uint32_t> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        // On Linux ifa_broadaddr shares its place with a point-to-point link's other end, so the
        // flag has to be tested before it is read.
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
        found.push_back(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    }
    freeifaddrs(list);
    return found;
}

#endif
