#include "sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/helper_thread.h"
#include "app.h"
#include "platform/mixlog.h"
#include "platform/portable.h"
#include "resources.h"

Mix_Chunk* rex_die_ptr;
Mix_Chunk* osric_die_ptr;
Mix_Chunk* bite_ptr;
Mix_Chunk* special_ptr;
Mix_Chunk* wakeup_ptr[3];
Mix_Chunk* attack_ptr[5];
Mix_Chunk* wave_ptr[3];

namespace {

// Levels out of MIX_MAX_VOLUME (128). SDL_mixer adds the channels and the music
// with saturation, so the levels themselves must keep a busy moment under full
// scale: the music, a special's tail, two whips and two bites at once (the same
// sample started twice within one mixer buffer adds up in step, twice as loud).
// Bites come often and in crowds, so they are the quietest; a whip or a scream
// must be heard over them, and the music sits a little under the effects.
// tools/mix_meter measures each sound at these levels and a recorded busy match.
constexpr int kMusicVolume = 48;
constexpr int kBiteVolume = 32;
constexpr int kWhipVolume = 64;  // the special's too
constexpr int kScreamVolume = 72;
constexpr int kWakeupVolume = 56;
constexpr int kWaveVolume = 56;

}  // namespace

const unsigned char* lastMusic;
Mix_Music* music;

void muteSound() {
    // The mixer runs as always into SDL's dummy audio driver: nothing is
    // heard and no sound device is needed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

void soundInit() {
    // 4046, not 4096: the chunk size the game has always asked for.
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4046) != 0) {
        printf("Unable to open audio!\n");
        exit(1);
    }
    Mix_VolumeMusic(kMusicVolume);
    mixLogFromEnvironment();
}

static Mix_Chunk* loadSample(const unsigned char* bytes, int length) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, length);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    return chunk;
}

namespace {

struct Effect {
    const unsigned char* bytes;
    int length;
    Mix_Chunk** slot;
    int volume;
};

const Effect kEffects[] = {
    {zelko_scream_ogg, zelko_scream_ogg_len, &rex_die_ptr, kScreamVolume},
    {dravik_scream_ogg, dravik_scream_ogg_len, &osric_die_ptr, kScreamVolume},
    {bite_ogg, bite_ogg_len, &bite_ptr, kBiteVolume},
    {special_whip_ogg, special_whip_ogg_len, &special_ptr, kWhipVolume},
    {wakeup_1_ogg, wakeup_1_ogg_len, &wakeup_ptr[0], kWakeupVolume},
    {wakeup_2_ogg, wakeup_2_ogg_len, &wakeup_ptr[1], kWakeupVolume},
    {wakeup_3_ogg, wakeup_3_ogg_len, &wakeup_ptr[2], kWakeupVolume},
    {whip_1_ogg, whip_1_ogg_len, &attack_ptr[0], kWhipVolume},
    {whip_2_ogg, whip_2_ogg_len, &attack_ptr[1], kWhipVolume},
    {whip_3_ogg, whip_3_ogg_len, &attack_ptr[2], kWhipVolume},
    {whip_4_ogg, whip_4_ogg_len, &attack_ptr[3], kWhipVolume},
    {whip_5_ogg, whip_5_ogg_len, &attack_ptr[4], kWhipVolume},
    {zombie_1_ogg, zombie_1_ogg_len, &wave_ptr[0], kWaveVolume},
    {zombie_2_ogg, zombie_2_ogg_len, &wave_ptr[1], kWaveVolume},
    {zombie_3_ogg, zombie_3_ogg_len, &wave_ptr[2], kWaveVolume},
};
constexpr int kEffectCount = static_cast<int>(sizeof(kEffects) / sizeof(kEffects[0]));

// ---- decoding the effects off the start-up path ---------------------------------
//
// At start-up the effects are decoded as helper work while the menu shows
// (the menu plays none); the first effect played finishes what is left
// (platform/helper_thread.h). Only the main thread queues, finishes and
// publishes the decoding.

bool decodeInBackground = false;
bool effectsPending = false;
int lastEffectTicket = -1;
Mix_Chunk* decoded[kEffectCount];

// A sample that failed to decode stays null and plays nothing.
Mix_Chunk* loadEffect(const Effect& e) {
    Mix_Chunk* chunk = loadSample(e.bytes, e.length);
    if (chunk) Mix_VolumeChunk(chunk, e.volume);
    return chunk;
}

}  // namespace

void sound_effects_in_background(bool on) { decodeInBackground = on; }

static void decodeEffectWork(void* data) {
    const int i = static_cast<int>(static_cast<const Effect*>(data) - kEffects);
    decoded[i] = loadEffect(kEffects[i]);
}

void soundEffectsFinish() {
    if (!effectsPending) return;
    helperWorkFinish(lastEffectTicket);
    effectsPending = false;
    for (int i = 0; i < kEffectCount; ++i) *kEffects[i].slot = decoded[i];
}

void loadSFX() {
    soundEffectsFinish();
    if (decodeInBackground) {
        effectsPending = true;
        for (const Effect& e : kEffects)
            lastEffectTicket = std::max(lastEffectTicket, helperWorkAdd(decodeEffectWork, const_cast<Effect*>(&e)));
        return;
    }
    for (const Effect& e : kEffects) *e.slot = loadEffect(e);
}

void playMusic(const unsigned char* bytes, int length, int loops) {
    if (bytes == lastMusic) return;
    if (lastMusic) {
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }
    lastMusic = bytes;
    // The music reads its stream while it plays; the stream lives as long as the track.
    music = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes, length));
    if (Mix_PlayMusic(music, loops) == -1) printf("Mix_PlayMusic: %s\n", SDL_GetError());
}

static_assert(kSoundEffectCount == kSoundKinds, "the sound queue counts every effect");

// The rules ask for an effect; the sample is drawn now, from the game's
// generator, and the effect is queued for the caller to play with it.
static void request(SoundEffect effect, int sample) {
    App* game = boundGame();
    if (!game) return;
    SoundQueue& q = game->sounds;
    ++q.asked[effect];
    if (q.count < kSoundRequests) q.requests[q.count] = SoundRequest{effect, sample};
    ++q.count;
}

static int drawSample(int choices) {
    App* game = boundGame();
    return game ? gameRand(game) % choices : 0;
}

int soundPlayCount(SoundEffect effect) {
    const App* game = boundGame();
    return game ? game->sounds.asked[effect] : 0;
}

void playRexDeath() { request(kSoundRexDeath, 0); }
void playOsricDeath() { request(kSoundOsricDeath, 0); }
void playWakeup() { request(kSoundWakeup, drawSample(3)); }
void playBite() { request(kSoundBite, 0); }
void playNewWave() { request(kSoundNewWave, drawSample(3)); }
void playAttack() { request(kSoundAttack, drawSample(5)); }
void playSpecialAttack() { request(kSoundSpecialAttack, 0); }

namespace {
Mix_Chunk* sampleOf(const SoundRequest& r) {
    switch (r.effect) {
    case kSoundRexDeath: return rex_die_ptr;
    case kSoundOsricDeath: return osric_die_ptr;
    case kSoundWakeup: return wakeup_ptr[r.sample % 3];
    case kSoundBite: return bite_ptr;
    case kSoundNewWave: return wave_ptr[r.sample % 3];
    case kSoundAttack: return attack_ptr[r.sample % 5];
    case kSoundSpecialAttack: return special_ptr;
    default: return nullptr;
    }
}


const char* const kEffectNames[kSoundEffectCount] = {"scream-rex", "scream-osric", "wakeup", "bite",
                                                     "wave",       "whip",         "special"};

// Fire and forget: when all channels are busy the mixer drops the effect.
void play(const SoundRequest& r) {
    Mix_Chunk* sample = sampleOf(r);
    if (!mixLogOn()) {
        Mix_PlayChannel(-1, sample, 0);
        return;
    }
    // Under one lock, so the log names the buffer the effect really starts in.
    SDL_LockAudio();
    mixLogPlayed(kEffectNames[r.effect], Mix_PlayChannel(-1, sample, 0), sample ? static_cast<int>(sample->alen) : 0);
    SDL_UnlockAudio();
}
}  // namespace

void playRequestedSounds(const App* app) {
    const SoundQueue& q = app->sounds;
    const int kept = q.count < kSoundRequests ? q.count : kSoundRequests;
    if (kept > 0) soundEffectsFinish();  // the samples are read only after this
    for (int i = 0; i < kept; ++i) play(q.requests[i]);
}
