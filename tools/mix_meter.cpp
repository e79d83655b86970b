// Measures the game's sound mix.
//
//   mix_meter RECORDING MIXLOG [--check]
//       RECORDING is what SDL's disk audio driver wrote (22,050 Hz, stereo, signed
//       16 bit), MIXLOG the game's mix log of the same run (VEXHOLLOW_MIX_LOG).
//       Prints the peak, the samples at full scale and their runs, how often
//       effects overlap, and how far each whip stands out: its loudest 50 ms
//       against the median 50 ms of the whole recording. With --check, exits 1
//       when a run of 3 or more samples sits at full scale or a whip stands
//       out by less than 3 dB. With --loud 0.7, lists the moments above 0.7 of
//       full scale and the effects sounding then.
//
//   mix_meter --effects
//       Decodes every effect and the music as the game does and prints each
//       one's length, peak and loudest 50 ms, at full volume and at the volume
//       the game plays it at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "resources.h"
#include "sound.h"

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 20;  // 50 ms in sample frames
constexpr int kFullScaleRun = 3;
constexpr double kWhipMarginDb = 3.0;

double dbfs(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude / 32768.0) : -999; }
// Mean square of full-scale samples is 1.
double powerDb(double meanSquare) { return meanSquare > 0 ? 10 * std::log10(meanSquare) : -999; }

bool atFullScale(int16_t s) { return s == 32767 || s == -32768; }

// Prefix sums of the squared samples of both channels, per frame.
std::vector<double> energyPrefix(const std::vector<int16_t>& pcm) {
    const size_t frames = pcm.size() / 2;
    std::vector<double> prefix(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double l = pcm[2 * i] / 32768.0, r = pcm[2 * i + 1] / 32768.0;
        prefix[i + 1] = prefix[i] + (l * l + r * r) / 2;
    }
    return prefix;
}

double windowPower(const std::vector<double>& prefix, size_t start) {
    return (prefix[start + kWindow] - prefix[start]) / kWindow;
}

// ---- a recording and its mix log ---------------------------------------------------

struct Started {
    unsigned long long buffer;
    uint64_t fingerprint;
    int bufferBytes;
    std::string effect;
    int channel;
    int lengthBytes;
};

std::vector<Started> readMixLog(const char* path) {
    std::vector<Started> log;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Started s;
        std::string hash;
        if (words >> s.buffer >> hash >> s.bufferBytes >> s.effect >> s.channel >> s.lengthBytes) {
            s.fingerprint = std::strtoull(hash.c_str(), nullptr, 16);
            log.push_back(s);
        }
    }
    return log;
}

uint64_t fingerprint(const uint8_t* bytes, size_t length) {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a, as the game's mix log
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
    return h;
}

// How many buffers the recording holds before the mixer's first one (the audio
// device may write silence before the mixer starts): the shift that makes every
// logged fingerprint match the recording. -1 when none does.
long findShift(const std::vector<uint8_t>& bytes, const std::vector<Started>& log) {
    if (log.empty()) return -1;
    const size_t bufferBytes = static_cast<size_t>(log[0].bufferBytes);
    for (long shift = 0; shift < 64; ++shift) {
        size_t matched = 0, inFile = 0;
        for (const Started& s : log) {
            const size_t at = (s.buffer + shift) * bufferBytes;
            if (at + bufferBytes > bytes.size()) continue;
            ++inFile;
            if (fingerprint(&bytes[at], bufferBytes) == s.fingerprint) ++matched;
        }
        if (inFile > 0 && matched == inFile) return shift;
    }
    return -1;
}

bool isWhip(const std::string& effect) { return effect == "whip" || effect == "special"; }

int measureRecording(const char* recordingPath, const char* logPath, bool check, double loud) {
    std::ifstream in(recordingPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm(bytes.size() / 4 * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    const size_t frames = pcm.size() / 2;
    if (frames < static_cast<size_t>(kWindow) * 4) {
        fprintf(stderr, "mix_meter: %s holds no recording to speak of\n", recordingPath);
        return 2;
    }

    // Peak and full scale, channel by channel.
    int peak = 0;
    long atFull = 0, runs = 0, longRuns = 0, longest = 0;
    for (int c = 0; c < 2; ++c) {
        long run = 0;
        for (size_t i = 0; i <= frames; ++i) {
            const bool full = i < frames && atFullScale(pcm[2 * i + c]);
            if (i < frames) peak = std::max(peak, std::abs(static_cast<int>(pcm[2 * i + c])));
            if (full) {
                ++atFull;
                ++run;
                continue;
            }
            if (run > 0) {
                ++runs;
                if (run >= kFullScaleRun) ++longRuns;
                longest = std::max(longest, run);
            }
            run = 0;
        }
    }
    printf("recording: %.1f s; peak %.2f dBFS; %ld samples at full scale in %ld runs, %ld of %d or more "
           "(longest %ld)\n",
           frames / double(kRate), dbfs(peak), atFull, runs, longRuns, kFullScaleRun, longest);

    // The median 50 ms, from the first sound on.
    const std::vector<double> prefix = energyPrefix(pcm);
    size_t first = 0;
    while (first < frames && pcm[2 * first] == 0 && pcm[2 * first + 1] == 0) ++first;
    std::vector<double> windows;
    for (size_t at = first; at + kWindow <= frames; at += kWindow) windows.push_back(windowPower(prefix, at));
    std::nth_element(windows.begin(), windows.begin() + windows.size() / 2, windows.end());
    const double median = windows[windows.size() / 2];
    printf("median 50 ms: %.1f dBFS RMS\n", powerDb(median));

    const std::vector<Started> log = readMixLog(logPath);
    const long shift = findShift(bytes, log);
    if (shift < 0) {
        fprintf(stderr, "mix_meter: %s does not match %s (no effect logged, or the buffers differ)\n", logPath,
                recordingPath);
        return 2;
    }
    const size_t bufferFrames = static_cast<size_t>(log[0].bufferBytes) / 4;

    // Effects by kind, and how often two or more sound at once.
    std::vector<int> sounding(frames + 1, 0);
    std::vector<std::pair<std::string, int>> counts;
    int dropped = 0;
    for (const Started& s : log) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == s.effect; });
        if (it == counts.end()) it = counts.insert(counts.end(), {s.effect, 0});
        ++it->second;
        if (s.channel < 0) {
            ++dropped;
            continue;
        }
        const size_t start = std::min<size_t>(frames, (s.buffer + shift) * bufferFrames);
        const size_t end = std::min(frames, start + static_cast<size_t>(s.lengthBytes) / 4);
        ++sounding[start];
        --sounding[end];
    }
    size_t two = 0, any = 0;
    for (size_t i = 0, now = 0; i < frames; ++i) {
        now += sounding[i];
        if (now >= 1) ++any;
        if (now >= 2) ++two;
    }
    printf("effects:");
    for (const auto& c : counts) printf(" %d %s", c.second, c.first.c_str());
    printf("; %d dropped (all channels busy); two or more at once %.0f%% of the time an effect sounds\n", dropped,
           any ? 100.0 * two / any : 0.0);

    // The whips as a whole against the rest of the recording, sample by sample.
    std::vector<char> inWhip(frames, 0);
    for (const Started& s : log) {
        if (!isWhip(s.effect) || s.channel < 0) continue;
        const size_t start = std::min<size_t>(frames, (s.buffer + shift) * bufferFrames);
        std::fill(inWhip.begin() + start, inWhip.begin() + std::min(frames, start + s.lengthBytes / 4), 1);
    }
    double whipEnergy = 0, restEnergy = 0;
    size_t whipFrames = 0, restFrames = 0;
    for (size_t i = first; i < frames; ++i) {
        const double e = prefix[i + 1] - prefix[i];
        if (inWhip[i]) {
            whipEnergy += e;
            ++whipFrames;
        } else {
            restEnergy += e;
            ++restFrames;
        }
    }

    // Each whip's loudest 50 ms, wherever it lies within the whip.
    std::vector<double> margins;
    for (const Started& s : log) {
        if (!isWhip(s.effect) || s.channel < 0) continue;
        const size_t start = (s.buffer + shift) * bufferFrames;
        if (start + kWindow > frames) continue;
        const size_t last = std::min(frames - kWindow, start + std::max<size_t>(s.lengthBytes / 4, kWindow) - kWindow);
        double loudest = 0;
        for (size_t at = start; at <= last; ++at) loudest = std::max(loudest, windowPower(prefix, at));
        margins.push_back(powerDb(loudest) - powerDb(median));
    }
    if (margins.empty()) {
        fprintf(stderr, "mix_meter: no whip in the recording\n");
        return 2;
    }
    std::vector<double> sorted = margins;
    std::sort(sorted.begin(), sorted.end());
    const long below = std::count_if(margins.begin(), margins.end(), [](double m) { return m < kWhipMarginDb; });
    printf("whips: %zu; loudest 50 ms over the median: least %+.1f dB, median %+.1f dB, most %+.1f dB; "
           "%ld under %+.0f dB\n",
           margins.size(), sorted.front(), sorted[sorted.size() / 2], sorted.back(), below, kWhipMarginDb);
    if (whipFrames > 0 && restFrames > 0)
        printf("whips as a whole: %+.1f dB RMS over the rest of the recording\n",
               powerDb(whipEnergy / whipFrames) - powerDb(restEnergy / restFrames));

    // The loud moments, with what sounds in them.
    if (loud > 0) {
        const int level = static_cast<int>(loud * 32768);
        for (size_t i = 0; i < frames; ++i) {
            const int louder = std::max(std::abs(pcm[2 * i]), std::abs(pcm[2 * i + 1]));
            if (louder < level) continue;
            printf("  %.2f of full scale at %.3f s:", louder / 32768.0, i / double(kRate));
            for (const Started& s : log) {
                const size_t start = (s.buffer + shift) * bufferFrames;
                if (s.channel >= 0 && start <= i && i < start + s.lengthBytes / 4)
                    printf(" %s+%.2f", s.effect.c_str(), (i - start) / double(kRate));
            }
            printf("\n");
            i += kWindow;  // one line per moment
        }
    }

    if (!check) return 0;
    bool ok = true;
    if (longRuns > 0) {
        printf("FAIL: %ld runs of %d or more samples at full scale\n", longRuns, kFullScaleRun);
        ok = false;
    }
    if (below > 0) {
        printf("FAIL: %ld whips stand out by less than %.0f dB\n", below, kWhipMarginDb);
        ok = false;
    }
    return ok ? 0 : 1;
}

// ---- the effects on their own ----------------------------------------------------------

struct Level {
    double seconds, peak, loudest50, median50;  // in dBFS: the peak, the loudest and the median 50 ms
};

Level levelOf(const Uint8* bytes, Uint32 length, int volume) {
    const size_t frames = length / 4;
    std::vector<int16_t> pcm(frames * 2);
    memcpy(pcm.data(), bytes, frames * 4);
    const double scale = volume / double(MIX_MAX_VOLUME);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    double loudest = 0, median = 0;
    if (frames >= static_cast<size_t>(kWindow)) {
        const std::vector<double> prefix = energyPrefix(pcm);
        std::vector<double> windows;
        for (size_t at = 0; at + kWindow <= frames; ++at) {
            loudest = std::max(loudest, windowPower(prefix, at));
            if (at % kWindow == 0) windows.push_back(windowPower(prefix, at));
        }
        std::nth_element(windows.begin(), windows.begin() + windows.size() / 2, windows.end());
        median = windows[windows.size() / 2];
    }
    return Level{frames / double(kRate), dbfs(peak * scale), powerDb(loudest * scale * scale),
                 powerDb(median * scale * scale)};
}

void printLevel(const char* name, const Uint8* bytes, Uint32 length, int volume) {
    const Level full = levelOf(bytes, length, MIX_MAX_VOLUME);
    const Level played = levelOf(bytes, length, volume);
    printf("%-14s %6.2f s | full volume: peak %6.1f, 50 ms loudest %6.1f, median %6.1f | volume %3d: peak %6.1f, "
           "50 ms loudest %6.1f, median %6.1f dBFS\n",
           name, full.seconds, full.peak, full.loudest50, full.median50, volume, played.peak, played.loudest50,
           played.median50);
}

int measureEffects() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    soundInit();
    loadSFX();
    soundEffectsFinish();
    struct Named {
        const char* name;
        Mix_Chunk* chunk;
    } const effects[] = {
        {"zelko_scream", rex_die_ptr}, {"dravik_scream", osric_die_ptr}, {"bite", bite_ptr},
        {"special_whip", special_ptr}, {"wakeup_1", wakeup_ptr[0]},     {"wakeup_2", wakeup_ptr[1]},
        {"wakeup_3", wakeup_ptr[2]},   {"whip_1", attack_ptr[0]},       {"whip_2", attack_ptr[1]},
        {"whip_3", attack_ptr[2]},     {"whip_4", attack_ptr[3]},       {"whip_5", attack_ptr[4]},
        {"zombie_1", wave_ptr[0]},     {"zombie_2", wave_ptr[1]},       {"zombie_3", wave_ptr[2]},
    };
    for (const Named& e : effects) {
        if (!e.chunk) continue;
        printLevel(e.name, e.chunk->abuf, e.chunk->alen, Mix_VolumeChunk(e.chunk, -1));
    }
    // The music streams while it plays; decoded whole here to be measured.
    Mix_Chunk* track = Mix_LoadWAV_RW(SDL_RWFromConstMem(marlow_low_ogg, marlow_low_ogg_len), 1);
    if (track) printLevel("music", track->abuf, track->alen, Mix_VolumeMusic(-1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--effects") == 0) return measureEffects();
    bool check = false, usage = argc < 3;
    double loud = 0;
    for (int i = 3; i < argc && !usage; ++i) {
        if (strcmp(argv[i], "--check") == 0)
            check = true;
        else if (strcmp(argv[i], "--loud") == 0 && i + 1 < argc)
            loud = atof(argv[++i]);
        else
            usage = true;
    }
    if (!usage) return measureRecording(argv[1], argv[2], check, loud);
    fprintf(stderr, "usage: %s RECORDING MIXLOG [--check] [--loud FRACTION]\n       %s --effects\n", argv[0],
            argv[0]);
    return 2;
}
