/*
 * Builds the sound engine, feeds it from SDL's callback and takes it down again. audio_open must
 * come first: it creates the mixer and the music player that audio_callback reads through global
 * pointers, and only then lets a device run. Without a device, audio_advance_unheard calls the
 * same callback on a scratch buffer, so heard and unheard sound share one path. audio_device
 * decides between the two: nonzero means SDL drives the callback.
 */
#include "audio.h"

#include <algorithm>
#include <cstring>

#include "aurex_mixer.h"
#include "aurex_music.h"
#include "soundable_group.h"
#include "util/log.h"
#include "util/sample.h"

bool use_sfx_flag = false;
SDL_AudioDeviceID audio_device = 0;
float output_rate = static_cast<float>(audio_rate);

namespace {
constexpr int voice_count = 20;
constexpr int device_buffer_frames = 1024;
// A frame longer than this (a stall, a debugger) moves the silent sound on
// by this much only, as a device that underran would.
constexpr double max_unheard_seconds = 1.0;
// The fraction of a frame not yet mixed unheard, carried to the next call.
double unheard_frames = 0;
}  // namespace

int audio_open(bool sfx_on, bool music_on, bool live) {
  log_line('-', "audio open: use sfx? ", sfx_on, ", use music? ", music_on, ", live? ", live);
  // Created even with sound effects off: an uninitialised mixer hands out no voices and mixes
  // nothing.
  mixer_instance = new aurex_mixer;
  if (sfx_on) mixer_instance->init(voice_count);
  music_instance = new aurex_music;
  if (music_on) music_instance->init();
  use_sfx_flag = sfx_on;
  soundable_group::registry_init();
  unheard_frames = 0;

  if (!live) {
    output_rate = static_cast<float>(audio_rate);
    return 0;
  }
  SDL_AudioSpec wanted, obtained;
  SDL_zero(wanted);
  SDL_zero(obtained);
  wanted.freq = audio_rate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.samples = device_buffer_frames;
  wanted.callback = audio_callback;
  wanted.userdata = nullptr;
  // Only the frequency may differ from the request; SDL converts format and channel count itself,
  // so the callback can count on 16-bit stereo.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    log_line('!', "engine init audio fatal: SDL_OpenAudio failed");
    log_line('!', "--- sdl error: ", SDL_GetError());
    log_line('!', "--- will disable audio");
    output_rate = static_cast<float>(audio_rate);
    audio_device = 0;
    return 0;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  log_line('-', "engine init audio: querying audio info...");
  log_line('-', "engine init audio: audio driver: ", driver ? driver : "");
  log_line('-', "engine init audio: audio freq: ", obtained.freq);
  log_line('-', "engine init audio: audio format: ", obtained.format);
  log_line('-', "engine init audio: audio channels: ", static_cast<int>(obtained.channels));
  log_line('-', "engine init audio: audio samples: ", obtained.samples);
  audio_device = device;
  output_rate = static_cast<float>(obtained.freq);
  // SDL opens a device paused, so the callback first runs after this call, when the globals above
  // are set.
  SDL_PauseAudioDevice(device, 0);
  return 0;
}

void audio_callback(void*, Uint8* stream, int length) {
  int16_t* buffer = reinterpret_cast<int16_t*>(stream);
  // A stereo frame takes 4 bytes: a length of 4096 is 1024 frames.
  const int frames = length > 0 ? length / 4 : 0;
  int n = music_instance ? music_instance->mix(buffer, frames) : 0;
  if (n < 0) n = 0;
  // SDL hands over the buffer as it was: every frame the music did not
  // write must become silence before the voices add to it.
  if (n < frames) std::memset(buffer + 2 * n, 0, static_cast<size_t>(frames - n) * 4);
  if (mixer_instance) mixer_instance->mix(buffer, frames);
}

void audio_advance_unheard(double dt) {
  // Written as a negation so that a NaN is refused along with 0 and negative times.
  if (audio_device != 0 || !(dt > 0)) return;
  unheard_frames += std::min(dt, max_unheard_seconds) * static_cast<double>(output_rate);
  static int16_t scratch[2 * device_buffer_frames];
  // Whole frames go out in pieces that fit the scratch buffer. At 44100 Hz, 0.03 s gives 1323
  // frames: one piece of 1024, then one of 299. What stays below 1 waits for the next call.
  while (unheard_frames >= 1) {
    const int n = static_cast<int>(std::min(unheard_frames, static_cast<double>(device_buffer_frames)));
    audio_callback(nullptr, reinterpret_cast<Uint8*>(scratch), 4 * n);
    unheard_frames -= n;
  }
}

void audio_close() {
  log_line('-', "main: turning off mixer");
  if (audio_device != 0) SDL_PauseAudioDevice(audio_device, 1);
  log_line('-', "main: audio paused, calling mixer stop");
  if (mixer_instance) mixer_instance->close();
  log_line('-', "main: stopping music");
  log_line('-', "main: mixer stopped, closing audio");
  if (audio_device != 0) SDL_CloseAudioDevice(audio_device);
  audio_device = 0;
}
