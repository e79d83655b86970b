// libFuzzer target for the network packet decoder: whatever bytes arrive, as
// if from the host or from the joiner, decoding must neither crash nor hang,
// and whatever it accepts must be a packet the game could have sent: encoded
// again it gives the same bytes, and its input stays within the limits.
// The same bytes go to the local network search's decoders: a query is
// answered only when it is a whole padded one, and a reply taken in is never
// larger than a query and encodes again to the same bytes.
//
//   make fuzz    (builds with clang into build-fuzz and runs every fuzzer)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/net_discovery.h"
#include "session/net_protocol.h"

namespace {

void fuzzDiscovery(const uint8_t* data, size_t size) {
    uint32_t nonce = 0;
    if (decodeFindQuery(data, size, &nonce) && size != kFindQuerySize) abort();
    FindReply reply;
    std::string error;
    if (!decodeFindReply(data, size, &reply, &error)) {
        if (error.empty() || error.find('\n') != std::string::npos) abort();
    } else {
        if (size > kFindQuerySize || !validHostName(reply.name)) abort();
        if (encodeFindReply(reply) != std::string(reinterpret_cast<const char*>(data), size)) abort();
    }
    // A search takes in whatever arrives without harm.
    Search search;
    search.nonce = nonce;
    uint32_t sent = 0;
    searchQueryDue(&search, 0, &sent);
    searchTakeReply(&search, data, size, 0x0100007F, 1);
    if (search.found.size() > 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzDiscovery(data, size);
    for (const bool fromHost : {true, false}) {
        NetPacket packet;
        std::string error;
        if (!decodeNetPacket(data, size, fromHost, &packet, &error)) {
            if (error.empty() || error.find('\n') != std::string::npos) abort();
            continue;
        }
        if (packet.inputs.size() > kNetMaxInputFrames) abort();
        for (const ReplayFrame& input : packet.inputs) {
            if (input.events.size() > kNetMaxEventsPerFrame) abort();
            if (input.held & ~kNetPlayerHeldBits[fromHost ? 1 : 2]) abort();
        }
        const std::string again = encodeNetPacket(packet);
        NetPacket back;
        if (!decodeNetPacket(reinterpret_cast<const uint8_t*>(again.data()), again.size(), fromHost, &back, &error))
            abort();
        if (encodeNetPacket(back) != again) abort();
    }
    return 0;
}
