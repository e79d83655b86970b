// libFuzzer target for the network packet decoder: whatever bytes arrive, as
// if from the host or from the joiner, decoding must neither crash nor hang,
// and whatever it accepts must be a packet the game could have sent: encoded
// again it gives the same bytes, and its input stays within the limits.
//
//   make fuzz    (builds with clang into build-fuzz and runs every fuzzer)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/net_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
