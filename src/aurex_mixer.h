#pragma once
// The mixer: the fixed pool of voices and the settings that apply to all of
// them (master volume, two rate factors whose product scales every voice's
// rate, a pause flag). Sound sources take voices from it; the audio thread
// asks it once per device buffer to add every voice into the buffer. Until
// `init` it hands out no voices and mixes nothing: the engine without sound
// effects.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "aurex_voice.h"
#include "util/ref.h"

class aurex_mixer {
 public:
  aurex_mixer() = default;
  aurex_mixer(const aurex_mixer&) = delete;
  aurex_mixer& operator=(const aurex_mixer&) = delete;
  virtual ~aurex_mixer() = default;

  void init(int count);
  // Stops the voices that are playing plainly; the caller pauses the audio
  // device first, so no mix is in progress.
  void close();
  void set_volume(float v);
  void set_base_rate(float r);
  void set_sample_rate(float r);
  void set_paused(bool p);
  void advance_clock(float dt, float frequency);
  void set_clock_period(int period) { clock_period = period; }
  void set_disabled(bool d) { disabled = d; }

  // Audio thread: adds every voice, in pool order, to `frames` stereo frames.
  void mix(int16_t* buffer, int frames);

  ref<aurex_voice> allocate_voice();
  bool allocate_voice_pair(ref<aurex_voice>& first, ref<aurex_voice>& second);
  ref<aurex_voice> get_voice(int id);
  int count_ready_voices();

  // The flags are read by the audio thread.
  std::atomic<bool> initialised{false};
  std::atomic<bool> disabled{false};
  // Built by init before the device starts; never changes while it runs.
  std::vector<ref<aurex_voice>> voices;
  float master_volume = 0.0f;
  float base_rate = 0.0f;
  float sample_rate = 0.0f;
  bool paused = false;
  std::mutex mutex;
  int32_t clock_period = 0;
  int32_t clock = 0;

 private:
  bool active() const { return initialised && !disabled; }
};

// The single mixer, created by audio_open; null before.
extern aurex_mixer* mixer_instance;
