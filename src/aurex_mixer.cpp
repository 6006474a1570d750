/*
 * Keeps a fixed pool of voices, lends free ones to sound sources and adds the sounding ones into
 * each buffer. The setters store shared settings under the mutex, and mix copies them once per
 * buffer, so a change takes effect from the next buffer. A voice's own lock, held from mix_begin
 * to mix_end, keeps its parameters still meanwhile.
 */
#include "aurex_mixer.h"

#include "util/log.h"

aurex_mixer* mixer_instance = nullptr;

void aurex_mixer::init(int count) {
  if (initialised) {
    log_line('*', "aurex mixer init fatal: already initialized");
    return;
  }
  voices.clear();
  // A voice's ID is its index in the pool; get_voice relies on this.
  for (int i = 0; i < count; ++i) voices.emplace_back(new aurex_voice(i));
  {
    std::lock_guard<std::mutex> lock(mutex);
    master_volume = 1.0f;
    base_rate = 1.0f;
    sample_rate = 1.0f;
    paused = false;
    clock_period = 1;
  }
  disabled = false;
  // Set last: until then active() is false and mix does not touch the pool.
  initialised = true;
}

void aurex_mixer::close() {
  if (!active()) return;
  for (ref<aurex_voice>& v : voices)
    if (v->is_ready()) v->stop();
  initialised = false;
}

void aurex_mixer::set_volume(float v) {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex);
  master_volume = v;
}

void aurex_mixer::set_base_rate(float r) {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex);
  base_rate = r;
}

void aurex_mixer::set_sample_rate(float r) {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex);
  sample_rate = r;
}

void aurex_mixer::set_paused(bool p) {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex);
  paused = p;
}

void aurex_mixer::advance_clock(float dt, float frequency) {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex);
  // Widened so that a long frame cannot overflow the sum.
  const int64_t sum = static_cast<int64_t>(dt * frequency) + clock;
  clock = clock_period > 0 ? static_cast<int32_t>(sum % clock_period) : 0;
}

void aurex_mixer::mix(int16_t* buffer, int frames) {
  if (!active()) return;
  float volume, rate;
  bool is_paused;
  {
    std::lock_guard<std::mutex> lock(mutex);
    volume = master_volume;
    is_paused = paused;
    rate = base_rate * sample_rate;
  }
  if (frames < 0) frames = 0;
  // Voices go in batches: each holds its lock until the whole batch is
  // mixed, so that their filters can run side by side.
  constexpr size_t batch = 24;
  aurex_voice_mix runs[batch];
  aurex_voice_mix* run_list[batch];
  aurex_voice* started[batch];
  for (size_t first = 0; first < voices.size(); first += batch) {
    int n = 0;
    for (size_t i = first; i < voices.size() && i < first + batch; ++i) {
      aurex_voice* v = voices[i].get();
      // A refused voice holds no lock and leaves n alone, so the next voice reuses its slot in
      // runs.
      if (!v->mix_begin(buffer, frames, is_paused, volume, rate, runs[n])) continue;
      run_list[n] = &runs[n];
      started[n++] = v;
    }
    aurex_mix_voices(run_list, n, frames);
    // Each voice that began must end here, or its lock would stay held.
    for (int i = 0; i < n; ++i) started[i]->mix_end(runs[i]);
  }
}

// The voice stays free until its ready() is called, so a second call before that returns the same
// voice again.
ref<aurex_voice> aurex_mixer::allocate_voice() {
  if (!active()) return {};
  for (ref<aurex_voice>& v : voices) {
    if (v->is_free()) {
      v->reset();
      return v;
    }
  }
  log_line('!', "aurex mixer allocate voice warning: out of voices");
  return {};
}

// Finds two different voices in one pass, which two calls of allocate_voice could not do before
// the first is made ready. With fewer than two free, neither reference is changed.
bool aurex_mixer::allocate_voice_pair(ref<aurex_voice>& first, ref<aurex_voice>& second) {
  if (!active()) return false;
  size_t found[2];
  int n = 0;
  for (size_t i = 0; i < voices.size() && n < 2; ++i)
    if (voices[i]->is_free()) found[n++] = i;
  if (n < 2) return false;
  first = voices[found[0]];
  second = voices[found[1]];
  first->reset();
  second->reset();
  return true;
}

ref<aurex_voice> aurex_mixer::get_voice(int id) {
  if (id < 0 || id >= static_cast<int>(voices.size())) {
    log_line('*', "aurex mixer get voice fatal: ID ", id, " out of range");
    return {};
  }
  return voices[static_cast<size_t>(id)];
}

int aurex_mixer::count_ready_voices() {
  int n = 0;
  for (ref<aurex_voice>& v : voices)
    if (v->is_ready()) ++n;
  return n;
}
