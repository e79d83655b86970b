// Hosting over the internet without touching the router: the host asks the
// home router (a UPnP Internet Gateway Device, through libminiupnpc) to
// forward its UDP port to this computer, and learns the router's outside
// address, the one to tell a friend.
//
// All of it runs on a thread of its own: the router may answer slowly or
// never, and no frame waits for it. The mapping has a lease (kUpnpLeaseS,
// renewed at half of it while hosting) so a host that dies leaves nothing
// behind for long; a router that takes only permanent mappings (UPnP error
// 725) gets one, removed when hosting ends. Ending waits at most
// kUpnpStopMs for the router.
#pragma once

#include <cstdint>
#include <string>

constexpr int kUpnpLeaseS = 3600;
constexpr int kUpnpStopMs = 1000;

// Starts asking the router to forward UDP port `port`. Test aids in the
// environment: VEXHOLLOW_UPNP_LEASE (seconds) shortens the lease, and
// VEXHOLLOW_UPNP_ROOT_URL names the router's description so no search
// goes out (a fake router on loopback).
void upnpStart(uint16_t port);
// What happened since the last call, one line at a time (false when
// nothing): *toStderr for the lines that say something went wrong.
bool upnpTakeNews(std::string* line, bool* toStderr);
// The line the host's screens show: what to tell the friend, or why
// nobody outside can join this way ("" while asking or when off).
std::string upnpNotice();
// Removes the mapping and ends the thread, waiting at most waitMs.
void upnpStop(int waitMs);
// Whether an IPv4 address is private or shared (RFC 1918, 100.64/10 of a
// provider's NAT, loopback, link-local): not reachable from the internet.
bool addressIsPrivate(const std::string& dotted);
// How long the router took from upnpStart to its answer (ms; 0 before it answered).
double upnpAnsweredAfterMs();
