// What the gamepads did in a replay: for each pad that sent anything, how many
// d-pad moves (to a held direction) and how many button presses and releases.
// The window test of the computer players reads pad 7 (the computer's seat 2).
//
//   tools/replay_pads FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "session/replay_format.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0, used = 0;
    ReplayHeader header;
    std::string error;
    if (decodeReplayHeader(data, bytes.size(), &used, &header, &error) != ReplayDecode::Ok) {
        fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 2;
    }
    at += used;
    int moves[256] = {}, presses[256] = {}, releases[256] = {};
    ReplayRecordDecoder decoder;
    for (;;) {
        ReplayFrame frame;
        ReplayRecordDecoder::Kind kind{};
        if (decoder.next(data + at, bytes.size() - at, &used, &kind, &frame, &error) != ReplayDecode::Ok) break;
        at += used;
        if (kind == ReplayRecordDecoder::Kind::End) break;
        for (const ReplayEvent& e : frame.events) {
            if (e.type == SDL_JOYHATMOTION && e.value != 0) ++moves[e.which];
            if (e.type == SDL_JOYBUTTONDOWN) ++presses[e.which];
            if (e.type == SDL_JOYBUTTONUP) ++releases[e.which];
        }
    }
    printf("computer seats %d\n", header.computerSeats);
    for (int pad = 0; pad < 256; ++pad)
        if (moves[pad] || presses[pad] || releases[pad])
            printf("pad %d moves %d presses %d releases %d\n", pad, moves[pad], presses[pad], releases[pad]);
    return 0;
}
