/*
 * Holds one sounding sample with its rate, volume, pan and filter, and prepares it for the mixing
 * code. A voice goes from free to ready, perhaps through fading, to stopping, and back to free
 * once it is silent or its data ends. Callers give it a sample, then parameters, then call
 * ready(). For each buffer mix_begin turns the fields into a fixed-point run and mix_end stores
 * back where the run got to; param_mutex stays locked between them, so setters wait until the
 * buffer is done.
 */
#include "aurex_voice.h"

#include <algorithm>
#include <cmath>

#include "util/loader.h"
#include "util/log.h"

namespace {

constexpr int32_t free_value = static_cast<int32_t>(voice_state::free);
constexpr int32_t ready_value = static_cast<int32_t>(voice_state::ready);
constexpr int32_t fading_value = static_cast<int32_t>(voice_state::fading);
constexpr int32_t stopping_value = static_cast<int32_t>(voice_state::stopping);

// Volume change per second of the slowest fade allowed: from full volume it takes 10 s.
constexpr float min_fade_rate = -0.1f;
constexpr int64_t fraction_mask = mix_unit - 1;
// The combined rate a mix accepts; beyond it the step would overflow.
constexpr float max_mix_rate = 65536.0f;

// Above the bound gives the bound; anything else that is not at least 0
// (a NaN too) gives 0.
float limit(float v, float high) { return v > high ? high : (v >= 0 ? v : 0.0f); }

// trunc(v) for a filter coefficient; a value no int32 holds would be undefined.
int32_t to_fixed(double v) {
  if (!(std::fabs(v) < 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}

struct filter_gain_table {
  float values[256];
  filter_gain_table() {
    for (int i = 0; i < 256; ++i)
      values[i] = static_cast<float>(std::floor(131072.0 * std::pow(10.0, -0.1875 * i / 20.0)));
  }
};

const filter_gain_table& gain_table() {
  // Built on first use; C++ makes this initialisation happen once even when two threads arrive
  // together.
  static const filter_gain_table table;
  return table;
}

}  // namespace

aurex_voice::aurex_voice(int voice_id) : id(voice_id) { reset_fields(); }

float aurex_voice::filter_table(int index) { return gain_table().values[index < 0 ? 0 : (index > 255 ? 255 : index)]; }

// Leaves state alone, so resetting neither frees a voice nor starts it. Except in the constructor,
// the caller holds param_mutex.
void aurex_voice::reset_fields() {
  rate = 1.0f;
  volume = 1.0f;
  pan = 0.5f;
  pausable = false;
  sample.release();
  position = 0.0f;
  // At 0, the first mix starts from silence and aims for the set volume.
  applied_volume = 0.0f;
  applied_pan = 0.5f;
  filter_on = false;
  filter_cutoff = 0.0f;
  filter_resonance = 0.0f;
  filter_a0 = filter_a1 = filter_a2 = 0;
  filter_y1 = filter_y2 = 0;
}

void aurex_voice::reset() {
  std::lock_guard<std::mutex> lock(param_mutex);
  reset_fields();
}

void aurex_voice::set_sample(const ref<::sample>& s) {
  // This puts rate, volume, pan and filter back to their defaults, so parameters must be set after
  // the sample. It takes the lock itself and lets it go, which is why the lock comes only
  // afterwards.
  reset();
  std::lock_guard<std::mutex> lock(param_mutex);
  sample = s;
}

// When loading fails, the voice keeps the sample and settings it had.
void aurex_voice::init(const std::string& name) {
  ref<::sample> loaded = loader_instance ? loader_instance->load_sample(name) : ref<::sample>();
  if (!loaded.get()) {
    log_line('*', "aurex voice init: can't load base sample ", name);
    return;
  }
  set_sample(loaded);
}

void aurex_voice::set_params(bool pausable_flag, float new_rate, float new_volume, float new_pan) {
  // Nothing is stored once is_stopping() holds: stop() has put the volume at 0, and a new value
  // would bring the sound back.
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  rate = limit(new_rate, 16.0f);
  volume = limit(new_volume, 1.0f);
  pan = limit(new_pan, 1.0f);
  pausable = pausable_flag;
}

void aurex_voice::set_rate(float new_rate) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  rate = limit(new_rate, 16.0f);
}

void aurex_voice::set_volume(float new_volume) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  volume = limit(new_volume, 1.0f);
}

void aurex_voice::set_pan(float new_pan) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  pan = limit(new_pan, 1.0f);
}

void aurex_voice::set_filter(bool on, float cutoff, float resonance) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  const bool changed = cutoff != filter_cutoff || resonance != filter_resonance;
  filter_cutoff = cutoff;
  filter_resonance = resonance;
  filter_on = on;
  // Values stored while the filter is off get their coefficients too: turning
  // it on later with the same values must not run stale ones.
  if (changed) compute_filter();
  // A cutoff of 0 or below (or not a number) has no filter: it would divide by zero.
  if (!(filter_cutoff > 0)) filter_on = false;
}

// Works on the stored cutoff and resonance. It takes no lock, so the caller must keep mixing and
// setters away from the voice meanwhile.
void aurex_voice::update_filter() {
  compute_filter();
  if (!(filter_cutoff > 0)) filter_on = false;
}

// Before scaling, the three coefficients add up to 1. With resonance 0 and cutoff 1, h starts at
// 4, l and k are -3, h becomes 7, g is 1 and m is 9, giving 1/9, 1 and -1/9.
void aurex_voice::compute_filter() {
  const float c = filter_cutoff;
  if (!(c > 0)) return;
  const double scaled = static_cast<double>(filter_resonance) * 255.0;
  // Resonance from 0 to 1 picks the table index, cut to a whole number: 0.5 gives 127. A NaN gives
  // 0.
  const int i = scaled >= 255 ? 255 : (scaled > 0 ? static_cast<int>(scaled) : 0);
  float h = gain_table().values[i] * (1.0f / 32768.0f);
  const float l = static_cast<float>((1.0 - static_cast<double>(h)) * static_cast<double>(c));
  const float k = l <= 2 ? l : 2.0f;
  h = (h - k) / c;
  const float g = 1.0f / (c * c);
  const float m = h + 1.0f + g;
  const float one = static_cast<float>(1 << mix_filter_bits);
  filter_a0 = to_fixed((1.0f / m) * one);
  filter_a1 = to_fixed((2.0f * g + h) / m * one);
  filter_a2 = to_fixed(-g / m * one);
}

void aurex_voice::ready() {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != free_value) log_line('!', "aurex voice ready warning: voice wasn't free");
  state = ready_value;
}

void aurex_voice::stop() {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != ready_value) log_line('!', "aurex voice stop warning: voice wasn't ready");
  // The next mix aims for this 0, and a looping voice is freed by the mix after it. A voice
  // without a loop runs on silently until its data ends.
  volume = 0.0f;
  state = stopping_value;
}

void aurex_voice::fade_out(float fade) {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != ready_value) log_line('!', "aurex voice fade out warning: voice wasn't ready");
  // The rate must be negative and steep enough; 0, positive values and NaN all end up here. A rate
  // of -0.5 takes 2 s from full volume.
  if (!(fade < min_fade_rate)) {
    log_line('!', "aurex voice fade out warning: fade out rate ", fade, " is not < ", min_fade_rate,
             "; will set to this (max fade out time ", 1.0f / min_fade_rate, ")");
    fade = min_fade_rate;
  }
  fade_rate = fade;
  state = fading_value;
}

bool aurex_voice::state_is(voice_state s) {
  std::lock_guard<std::mutex> lock(voice_state_mutex);
  return state == static_cast<int32_t>(s);
}

bool aurex_voice::is_free() { return state_is(voice_state::free); }
bool aurex_voice::is_ready() { return state_is(voice_state::ready); }
bool aurex_voice::is_stopped() { return state_is(voice_state::stopping); }

int aurex_voice::get_state() {
  std::lock_guard<std::mutex> lock(voice_state_mutex);
  return state;
}

void aurex_voice::set_state(int new_state) {
  std::lock_guard<std::mutex> lock(voice_state_mutex);
  state = new_state;
}

// Reports the sample's own flag; mix_begin loops only if the loop region is valid too.
bool aurex_voice::is_looping() {
  std::lock_guard<std::mutex> lock(param_mutex);
  return sample.get() && sample->loop;
}

// Mixes this voice alone, through the same begin and end steps the mixer uses for a batch.
void aurex_voice::mix_stereo_data(int16_t* buffer, int frames, bool paused, float master_volume, float mix_rate) {
  aurex_voice_mix run;
  if (!mix_begin(buffer, frames, paused, master_volume, mix_rate, run)) return;
  run.mix(frames < 0 ? 0 : frames);
  mix_end(run);
}

// Returning true leaves param_mutex locked and obliges the caller to call mix_end; every return of
// false has released it or never taken it.
bool aurex_voice::mix_begin(int16_t* buffer, int frames, bool paused, float master_volume, float mix_rate,
                            aurex_voice_mix& run) {
  // A first look without the lock, so that idle voices cost almost nothing.
  const int32_t current = state.load(std::memory_order_relaxed);
  if (current != ready_value && current != fading_value && current != stopping_value) return false;
  param_mutex.lock();

  const ::sample* smp = sample.get();
  if (!smp) {
    state = free_value;
    param_mutex.unlock();
    log_line('*', "aurex voice mix stereo data fatal: no base sample; voice set to free");
    return false;
  }
  // Comes before the fade below, so a paused voice keeps its volume and position as they are.
  if (pausable && paused) {
    param_mutex.unlock();
    return false;
  }
  if (frames < 0) frames = 0;
  // A negative or runaway rate would walk outside the data.
  mix_rate = mix_rate > max_mix_rate ? max_mix_rate : (mix_rate >= 0 ? mix_rate : 0.0f);

  if (state == fading_value) {
    // At 44100 Hz and a mix rate of 1, 4410 frames are 0.1 s: a fade rate of -0.5 lowers the
    // volume by 0.05. A mix rate of 0 makes the quotient infinite, or NaN for 0 frames, and the
    // test below then ends the fade at once.
    volume = volume + (static_cast<float>(frames) / (static_cast<float>(audio_rate) * mix_rate)) * fade_rate;
    if (!(volume > 0)) {
      volume = 0.0f;
      state = stopping_value;
    }
  }

  run = aurex_voice_mix();
  run.data = smp->data.data();
  run.count = static_cast<int64_t>(smp->data.size());
  run.loop_start = static_cast<uint32_t>(smp->loop_start);
  run.loop_end = static_cast<uint32_t>(smp->loop_end);
  // The wrap needs a region inside the data that ends after it starts.
  run.loops = smp->loop && run.loop_start < run.loop_end && run.loop_end <= run.count;

  const int64_t t = static_cast<int64_t>(position);
  if (t >= run.count && !run.loops) {
    log_line('!', "aurex voice mix stereo data warning: freeing voice ", static_cast<const void*>(this),
             " because cur pos major is outside of sample size");
    log_line('!', "--- loop flag ", static_cast<int>(run.loops), " major ", t, " sample size ", run.count);
    state = free_value;
    param_mutex.unlock();
    return false;
  }
  // applied_volume is what the last mix aimed for, so the voice goes only after a mix has brought
  // it down to silence. A looping voice needs this, since it has no end of data to free it.
  if (run.loops && state == stopping_value && applied_volume == 0.0f) {
    state = free_value;
    param_mutex.unlock();
    return false;
  }

  const float unit = static_cast<float>(mix_unit);
  run.master = master_volume > 8 ? max_master : (master_volume >= 0 ? static_cast<int64_t>(master_volume * unit) : 0);
  // Gains start at the last mix's targets and head for the present ones, which avoids a jump
  // between buffers. Volume 1 with pan 0.25 gives 0.75 on the left and 0.25 on the right.
  run.gain_l = static_cast<int32_t>(applied_volume * (1 - applied_pan) * unit);
  run.target_l = static_cast<int32_t>(volume * (1 - pan) * unit);
  run.gain_r = static_cast<int32_t>(applied_volume * applied_pan * unit);
  run.target_r = static_cast<int32_t>(volume * pan * unit);
  const float step = mix_rate * rate;
  // Whole part above the fraction bits, fraction below: a step of 1.5 is one whole sample plus
  // half of mix_unit. The position is packed the same way.
  run.step = (static_cast<int64_t>(step) << mix_fraction_bits) | (static_cast<int64_t>(step * unit) & fraction_mask);
  run.pos = (t << mix_fraction_bits) | (static_cast<int64_t>(position * unit) & fraction_mask);
  run.filter = filter_on;
  run.a0 = filter_a0;
  run.a1 = filter_a1;
  run.a2 = filter_a2;
  run.y1 = filter_y1;
  run.y2 = filter_y2;
  run.out = buffer;
  return true;
}

void aurex_voice::mix_end(const aurex_voice_mix& run) {
  filter_y1 = run.y1;
  filter_y2 = run.y2;
  // Only now do the targets become the starting point of the next mix.
  applied_volume = volume;
  applied_pan = pan;
  position = static_cast<float>(run.pos >> mix_fraction_bits) +
             static_cast<float>(run.pos & fraction_mask) / static_cast<float>(mix_unit);
  // Another thread may see the voice free before the unlock, but its reset() then waits for
  // param_mutex, so these stores cannot overwrite the new sound's fields.
  if (run.ended) state = free_value;
  param_mutex.unlock();
}
