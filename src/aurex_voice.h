#pragma once
// One sample playing into the stereo output: read at a rate with linear
// interpolation, scaled by the master volume and by per-channel gains from
// volume and pan, optionally low-pass filtered, and added with saturation.
// The mixer keeps a fixed pool of voices; a sound source reserves one, sets
// it up, calls `ready`, and afterwards only asks whether it is done or stops
// it. Mixing runs on the audio thread, everything else on the main thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "aurex_voice_mix.h"
#include "util/ref.h"
#include "util/sample.h"

enum class voice_state : int32_t {
  free = 0,      // in the pool; not mixed
  ready = 1,     // playing
  fading = 2,    // playing while the volume falls by fade_rate per second
  stopping = 3,  // playing towards silence; the mix frees it
};

class aurex_voice {
 public:
  explicit aurex_voice(int id);
  aurex_voice(const aurex_voice&) = delete;
  aurex_voice& operator=(const aurex_voice&) = delete;
  virtual ~aurex_voice() = default;

  // Set-up (main thread).
  void reset();
  void set_sample(const ref<::sample>& s);
  void init(const std::string& name);
  void set_params(bool pausable, float rate, float volume, float pan);
  void set_rate(float rate);
  void set_volume(float volume);
  void set_pan(float pan);
  void set_filter(bool on, float cutoff, float resonance);
  // The caller holds param_mutex.
  void update_filter();

  // Playing (main thread).
  void ready();
  void stop();
  void fade_out(float rate);

  // Queries (main thread); each answer is a snapshot.
  bool is_free();
  bool is_ready();
  bool is_stopped();
  int get_state();
  void set_state(int state);
  bool is_looping();

  // Audio thread: adds this voice into `frames` interleaved stereo frames.
  void mix_stereo_data(int16_t* buffer, int frames, bool paused, float master_volume, float mix_rate);
  // The same in two halves, so that the mixer can mix several voices
  // together: `mix_begin` is false when there is nothing to add; true, it
  // leaves param_mutex held and `run` set up for `frames` frames of
  // `buffer`, and the caller mixes `run` and then calls `mix_end`.
  bool mix_begin(int16_t* buffer, int frames, bool paused, float master_volume, float mix_rate, aurex_voice_mix& run);
  void mix_end(const aurex_voice_mix& run);

  // The filter's gain table: 131072 falling by 0.1875 dB a step.
  static float filter_table(int index);

  const int32_t id;
  float rate = 1.0f;
  float volume = 1.0f;
  float pan = 0.5f;
  bool pausable = false;
  float fade_rate = 0.0f;
  std::mutex param_mutex;
  ref<::sample> sample;
  float position = 0.0f;
  float applied_volume = 0.0f;
  float applied_pan = 0.5f;
  bool filter_on = false;
  float filter_cutoff = 0.0f;
  float filter_resonance = 0.0f;
  int32_t filter_a0 = 0, filter_a1 = 0, filter_a2 = 0;
  int32_t filter_y1 = 0, filter_y2 = 0;
  std::atomic<int32_t> state{static_cast<int32_t>(voice_state::free)};
  std::mutex voice_state_mutex;

 private:
  void reset_fields();
  bool is_stopping() const { return state.load(std::memory_order_relaxed) == int32_t(voice_state::stopping); }
  bool state_is(voice_state s);
  void compute_filter();
};
