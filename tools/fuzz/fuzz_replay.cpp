// libFuzzer target for the replay loader: every input is decoded from memory
// the way the recorder's records are, and read back as a file through the
// chunked reader that --play uses. Neither may crash, hang or allocate beyond
// the decoder's limits, whatever the bytes claim.
//
//   make fuzz    (builds with clang into build-fuzz and runs every fuzzer)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gamepad.h"
#include "session/replay.h"
#include "session/replay_format.h"

// The recorder notes which pads are open; the pad reader and the game behind
// it stay out of this build, so the fuzzer plays with none.
void setGamepadCount(int) {}
int gamepadCount() { return 0; }
void setGamepadStartButton(int, int) {}
int gamepadStartButton(int) { return 0; }
// Nor does the computer play in it.
void setComputerSeats(int) {}
int computerSeats() { return 0; }

namespace {
std::string scratchDir;
std::string scratchFile;

void removeScratch() {
    unlink(scratchFile.c_str());
    rmdir(scratchDir.c_str());
}

void decodeFromMemory(const uint8_t* data, size_t size) {
    ReplayHeader header;
    std::string error;
    size_t used = 0;
    if (decodeReplayHeader(data, size, &used, &header, &error) != ReplayDecode::Ok) return;
    ReplayRecordDecoder decoder;
    ReplayFrame frame;
    for (size_t at = used; at < size; at += used) {
        ReplayRecordDecoder::Kind kind{};
        if (decoder.next(data + at, size - at, &used, &kind, &frame, &error) != ReplayDecode::Ok) return;
        if (used == 0 || frame.ticks.size() > kReplayMaxReadings || frame.events.size() > kReplayMaxEvents) abort();
        for (const ReplayEvent& e : frame.events) {
            // Whatever was accepted is an event the game could have seen.
            ReplayEvent back;
            if (!replayEventFromSdl(replayEventToSdl(e), &back) || !(back == e)) abort();
        }
        if (kind == ReplayRecordDecoder::Kind::End) return;
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dirTemplate[] = "/tmp/vexhollow-fuzz-replay-XXXXXX";
    if (!mkdtemp(dirTemplate)) abort();
    scratchDir = dirTemplate;
    scratchFile = scratchDir + "/fuzz.vxr";
    atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeFromMemory(data, size);

    FILE* f = fopen(scratchFile.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    ReplayFileInfo info;
    const bool valid = checkReplayFile(scratchFile.c_str(), &info);
    // A verdict is either a replay with frames or one line saying why not.
    if (valid ? (info.frames == 0 || !info.error.empty())
              : (info.error.empty() || info.error.find('\n') != std::string::npos))
        abort();
    return 0;
}
