// Plain UDP sockets for finding a host on the local network and for names
// to addresses, one code path on Linux and Windows (Winsock). A socket is an
// int on both: a Winsock handle fits in 32 bits.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

// A non-blocking UDP socket (IPv4), not inherited by programs the game
// starts; -1 when none can be had (then socketError() says why).
int openUdpSocket();
void closeSocket(int fd);
// Why the last socket call failed, in words.
std::string socketError();
// Waits up to ms for something to read on fd.
void waitReadable(int fd, int ms);
// The broadcast addresses (network byte order) of this machine's networks
// that are up.
std::vector<uint32_t> broadcastAddresses();
