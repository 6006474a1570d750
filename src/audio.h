#pragma once
// Opening the game's sound: the mixer, the music player, the soundable
// groups and the SDL audio device whose callback mixes them.
#include <SDL.h>

#include <cstdint>

// Sound effects are on; the script interface plays sounds only then.
extern bool use_sfx_flag;
// The open playback device, 0 when none is open.
extern SDL_AudioDeviceID audio_device;
// Samples per second per channel: 44100, or what the device accepted.
extern float output_rate;

// Creates the mixer (with 20 voices when sound effects are on) and the music
// player, and, when live, opens the device and starts its callback. Needs
// SDL's audio subsystem. Always 0: without a device the game runs silent.
int audio_open(bool sfx_on, bool music_on, bool live);

// The device's callback, on SDL's audio thread: the music first, silence
// where it delivered nothing, then every voice added on top.
void audio_callback(void* user_data, Uint8* stream, int length);

// Without an open device no callback runs: the control loop calls this
// once a frame so that the music and every voice move on by `dt` seconds,
// unheard, and come to their ends as they would when heard. With a device
// it does nothing.
void audio_advance_unheard(double dt);

// Shutdown's part for the sound: pauses the device, so no callback runs
// any more, then stops the mixer, then closes the device.
void audio_close();
