// The music track and the sound effects.
#pragma once

#include <SDL/SDL_mixer.h>

extern Mix_Chunk* rex_die_ptr;
extern Mix_Chunk* osric_die_ptr;
extern Mix_Chunk* bite_ptr;
extern Mix_Chunk* special_ptr;
extern Mix_Chunk* wakeup_ptr[3];
extern Mix_Chunk* attack_ptr[5];
extern Mix_Chunk* wave_ptr[3];

extern const unsigned char* lastMusic;
extern Mix_Music* music;

void soundInit();
// Before soundInit: play without sound (--mute).
void muteSound();
void loadSFX();
// While on, loadSFX only starts decoding the effects on a helper thread; the
// first effect played (or soundEffectsFinish) waits for them and fills the
// sample pointers. Start-up turns it on so the menu shows sooner.
void sound_effects_in_background(bool on);
// Waits for effects still being decoded. Main thread only.
void soundEffectsFinish();
void playMusic(const unsigned char* bytes, int length, int loops);

// The effects the rules ask for. Each is queued in the bound game's sound
// queue (with its sample drawn from the game's generator where there is a
// choice); playRequestedSounds plays a step's queue once the frame is shown.
void playRexDeath();
void playOsricDeath();
void playWakeup();
void playBite();
void playNewWave();
void playAttack();
void playSpecialAttack();

// How many times the bound game's rules have asked for each effect, so tests
// can tell whether a game event made its sound.
enum SoundEffect {
    kSoundRexDeath,
    kSoundOsricDeath,
    kSoundWakeup,
    kSoundBite,
    kSoundNewWave,
    kSoundAttack,
    kSoundSpecialAttack,
    kSoundEffectCount,
};
int soundPlayCount(SoundEffect effect);

struct App;
// Plays what the game's last step asked for.
void playRequestedSounds(const App* app);
