#include "aurex_voice.h"

#include <cmath>
#include <limits>

#include "util/loader.h"
#include "util/log.h"

namespace {

constexpr int32_t free_value = static_cast<int32_t>(voice_state::free);
constexpr int32_t ready_value = static_cast<int32_t>(voice_state::ready);
constexpr int32_t fading_value = static_cast<int32_t>(voice_state::fading);
constexpr int32_t stopping_value = static_cast<int32_t>(voice_state::stopping);

constexpr float device_rate = 44100.0f;
constexpr float min_fade_rate = -0.1f;
// Gains and volumes carry 14 fraction bits, filter coefficients 11.
constexpr int64_t unit = 16384;
constexpr int64_t fraction_mask = unit - 1;
constexpr int32_t ramp_step = 16;
// Frames rendered per pass before they are added into the output.
constexpr int chunk_frames = 256;
// The combined rate a mix accepts; beyond it the step would overflow.
constexpr float max_mix_rate = 65536.0f;

// Above the bound gives the bound; anything else that is not at least 0
// (a NaN too) gives 0.
float limit(float v, float high) { return v > high ? high : (v >= 0 ? v : 0.0f); }

inline int32_t clamp16(int64_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<int32_t>(v)); }

// trunc(v) for a filter coefficient; a value no int32 holds would be undefined.
int32_t to_fixed(double v) {
  if (!(std::fabs(v) < 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}

// One gain moved 16 toward its target without passing it.
inline int32_t ramp(int32_t g, int32_t target) {
  if (g < target) return g + ramp_step < target ? g + ramp_step : target;
  if (g > target) return g - ramp_step > target ? g - ramp_step : target;
  return g;
}

struct filter_gain_table {
  float values[256];
  filter_gain_table() {
    for (int i = 0; i < 256; ++i) values[i] = static_cast<float>(std::floor(131072.0 * std::pow(10.0, -0.1875 * i / 20.0)));
  }
};

const filter_gain_table& gain_table() {
  static const filter_gain_table table;
  return table;
}

}  // namespace

aurex_voice::aurex_voice(int voice_id) : id(voice_id) { reset_fields(); }

float aurex_voice::filter_table(int index) { return gain_table().values[index < 0 ? 0 : (index > 255 ? 255 : index)]; }

void aurex_voice::reset_fields() {
  rate = 1.0f;
  volume = 1.0f;
  pan = 0.5f;
  pausable = false;
  sample.release();
  position = 0.0f;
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
  reset();
  std::lock_guard<std::mutex> lock(param_mutex);
  sample = s;
}

void aurex_voice::init(const std::string& name) {
  ref<::sample> loaded = loader_instance ? loader_instance->load_sample(name) : ref<::sample>();
  if (!loaded.get()) {
    log_line('*', "aurex voice init: can't load base sample ", name);
    return;
  }
  set_sample(loaded);
}

void aurex_voice::set_params(bool pausable_flag, float new_rate, float new_volume, float new_pan) {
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
  if (on && changed) compute_filter();
  // A cutoff of 0 or below (or not a number) has no filter: it would divide by zero.
  if (!(filter_cutoff > 0)) filter_on = false;
}

void aurex_voice::update_filter() {
  compute_filter();
  if (!(filter_cutoff > 0)) filter_on = false;
}

void aurex_voice::compute_filter() {
  const float c = filter_cutoff;
  if (!(c > 0)) return;
  const double scaled = static_cast<double>(filter_resonance) * 255.0;
  const int i = scaled >= 255 ? 255 : (scaled > 0 ? static_cast<int>(scaled) : 0);
  float h = gain_table().values[i] * (1.0f / 32768.0f);
  const float l = static_cast<float>((1.0 - static_cast<double>(h)) * static_cast<double>(c));
  const float k = l <= 2 ? l : 2.0f;
  h = (h - k) / c;
  const float g = 1.0f / (c * c);
  const float m = h + 1.0f + g;
  filter_a0 = to_fixed((1.0f / m) * 2048.0f);
  filter_a1 = to_fixed((2.0f * g + h) / m * 2048.0f);
  filter_a2 = to_fixed(-g / m * 2048.0f);
}

void aurex_voice::ready() {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != free_value) log_line('!', "aurex voice ready warning: voice wasn't free");
  state = ready_value;
}

void aurex_voice::stop() {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != ready_value) log_line('!', "aurex voice stop warning: voice wasn't ready");
  volume = 0.0f;
  state = stopping_value;
}

void aurex_voice::fade_out(float fade) {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != ready_value) log_line('!', "aurex voice fade out warning: voice wasn't ready");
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

bool aurex_voice::is_looping() {
  std::lock_guard<std::mutex> lock(param_mutex);
  return sample.get() && sample->loop;
}

namespace {

// What one mix needs of the sample, fixed for the buffer.
struct voice_source {
  const int16_t* data;
  int64_t count;
  bool loops;  // a loop region the data holds; any other plays as not looping
  int64_t loop_start, loop_end;
};

// Renders up to `frames` mono values x (interpolated and scaled by the master
// volume) from the fixed-point position `pos`; returns how many were made,
// fewer when a sample that does not loop ends.
int render_mono(int32_t* out, int frames, int64_t& pos, int64_t step, int64_t master, const voice_source& src,
                bool& ended) {
  const int16_t* d = src.data;
  // The last index at which a frame and its right neighbour can be read
  // without a wrap or an end in between.
  const int64_t last_plain = (src.loops ? src.loop_end : src.count) - 1 < src.count - 2
                                 ? (src.loops ? src.loop_end : src.count) - 1
                                 : src.count - 2;
  int f = 0;
  while (f < frames) {
    // Frames that stay within [0, last_plain] after their advance.
    int64_t run = 0;
    if (last_plain >= 0 && (pos + step) >> 14 <= last_plain) {
      const int64_t room = ((last_plain + 1) << 14) - 1 - pos;  // pos + n * step <= this
      run = step > 0 ? room / step : frames - f;
      if (run > frames - f) run = frames - f;
    }
    for (int64_t i = 0; i < run; ++i) {
      pos += step;
      const int64_t t = pos >> 14;
      const int64_t frac = pos & fraction_mask;
      const int64_t s = (d[t + 1] * frac + d[t] * (unit - frac)) >> 14;
      out[f++] = static_cast<int32_t>((s * master) >> 13);
    }
    if (f >= frames) break;
    // One frame the general way: the neighbour wraps to frame 0, the loop
    // wraps, or the sample ends.
    pos += step;
    int64_t t = pos >> 14;
    const int64_t frac = pos & fraction_mask;
    const int64_t p = t + 1 < src.count ? t + 1 : 0;
    if (src.loops) {
      if (t >= src.loop_end) {
        t = src.loop_start + (t - src.loop_start) % (src.loop_end - src.loop_start);
        pos = (t << 14) | frac;
      }
    } else if (t >= src.count) {
      ended = true;
      break;
    }
    const int64_t s = (d[p] * frac + d[t] * (unit - frac)) >> 14;
    out[f++] = static_cast<int32_t>((s * master) >> 13);
  }
  return f;
}

// Adds `frames` mono values into the stereo output with the two gains moving
// toward their targets.
void add_stereo(int16_t* buffer, const int32_t* x, int frames, int32_t& gl, int32_t target_l, int32_t& gr,
                int32_t target_r) {
  int f = 0;
  for (; f < frames && (gl != target_l || gr != target_r); ++f) {
    gl = ramp(gl, target_l);
    gr = ramp(gr, target_r);
    buffer[2 * f] = static_cast<int16_t>(clamp16(buffer[2 * f] + ((int64_t(x[f]) * gl) >> 14)));
    buffer[2 * f + 1] = static_cast<int16_t>(clamp16(buffer[2 * f + 1] + ((int64_t(x[f]) * gr) >> 14)));
  }
  for (; f < frames; ++f) {
    buffer[2 * f] = static_cast<int16_t>(clamp16(buffer[2 * f] + ((int64_t(x[f]) * gl) >> 14)));
    buffer[2 * f + 1] = static_cast<int16_t>(clamp16(buffer[2 * f + 1] + ((int64_t(x[f]) * gr) >> 14)));
  }
}

}  // namespace

void aurex_voice::mix_stereo_data(int16_t* buffer, int frames, bool paused, float master_volume, float mix_rate) {
  const int32_t current = state.load(std::memory_order_relaxed);
  if (current != ready_value && current != fading_value && current != stopping_value) return;
  std::unique_lock<std::mutex> lock(param_mutex);

  const ::sample* smp = sample.get();
  if (!smp) {
    state = free_value;
    lock.unlock();
    log_line('*', "aurex voice mix stereo data fatal: no base sample; voice set to free");
    return;
  }
  if (pausable && paused) return;
  if (frames < 0) frames = 0;
  // A negative or runaway rate would walk outside the data.
  mix_rate = mix_rate > max_mix_rate ? max_mix_rate : (mix_rate >= 0 ? mix_rate : 0.0f);

  if (state == fading_value) {
    volume = volume + (static_cast<float>(frames) / (device_rate * mix_rate)) * fade_rate;
    if (!(volume > 0)) {
      volume = 0.0f;
      state = stopping_value;
    }
  }

  voice_source src;
  src.data = smp->data.data();
  src.count = static_cast<int64_t>(smp->data.size());
  src.loop_start = static_cast<uint32_t>(smp->loop_start);
  src.loop_end = static_cast<uint32_t>(smp->loop_end);
  // The wrap needs a region inside the data that ends after it starts.
  src.loops = smp->loop && src.loop_start < src.loop_end && src.loop_end <= src.count;

  int64_t t = static_cast<int64_t>(position);
  if (t >= src.count && !src.loops) {
    log_line('!', "aurex voice mix stereo data warning: freeing voice ", static_cast<const void*>(this),
             " because cur pos major is outside of sample size");
    log_line('!', "--- loop flag ", static_cast<int>(src.loops), " major ", t, " sample size ", src.count);
    state = free_value;
    return;
  }
  if (src.loops && state == stopping_value && applied_volume == 0.0f) {
    state = free_value;
    return;
  }

  const int64_t master =
      master_volume > 8 ? 131072 : (master_volume >= 0 ? static_cast<int64_t>(master_volume * 16384) : 0);
  int32_t gl = static_cast<int32_t>(applied_volume * (1 - applied_pan) * 16384);
  const int32_t target_l = static_cast<int32_t>(volume * (1 - pan) * 16384);
  int32_t gr = static_cast<int32_t>(applied_volume * applied_pan * 16384);
  const int32_t target_r = static_cast<int32_t>(volume * pan * 16384);

  const float step = mix_rate * rate;
  const int64_t step_fixed = (static_cast<int64_t>(step) << 14) | (static_cast<int64_t>(step * 16384) & fraction_mask);
  int64_t pos = (t << 14) | (static_cast<int64_t>(position * 16384) & fraction_mask);

  bool ended = false;
  int32_t x[chunk_frames];
  for (int done = 0; done < frames && !ended;) {
    const int want = frames - done < chunk_frames ? frames - done : chunk_frames;
    const int got = render_mono(x, want, pos, step_fixed, master, src, ended);
    if (filter_on) {
      for (int i = 0; i < got; ++i) {
        const int32_t y = clamp16((int64_t(filter_a0) * x[i] + int64_t(filter_a1) * filter_y1 +
                                   int64_t(filter_a2) * filter_y2) >> 11);
        filter_y2 = filter_y1;
        filter_y1 = y;
        x[i] = y;
      }
    }
    add_stereo(buffer + 2 * done, x, got, gl, target_l, gr, target_r);
    done += got;
  }

  applied_volume = volume;
  applied_pan = pan;
  t = pos >> 14;
  position = static_cast<float>(t) + static_cast<float>(pos & fraction_mask) / 16384.0f;
  if (ended) state = free_value;
}
