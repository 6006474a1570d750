/*
 * Plays the song on top of a stack, looping it and fading between songs. The main thread's update
 * compares the top with the open song and drives the state: fade in, play, fade out, stopped, then
 * open the next. The audio thread's mix decodes from song_data through the memory callbacks and
 * scales the result by the fades. The mutex guards the decoder and the frame positions between the
 * two threads, and open_flag tells mix whether there is a song to decode.
 */
#include "aurex_music.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/fileglob.h"
#include "util/log.h"
#include "util/sample.h"

aurex_music* music_instance = nullptr;
fileglob* music_glob = nullptr;

namespace {

// Changes per second: a full fade in takes 0.125 s, a full fade out about 2.9 s, and muting or
// unmuting about 0.29 s.
constexpr double fade_in_rate = 8.0;
constexpr double fade_out_rate = 0.35;
constexpr double fader_rate = 3.5;

// Seconds from a script to a frame index; a value no song can reach is
// limited instead of overflowing the conversion.
int64_t frames_of(double frames) {
  constexpr double limit = 9.0e15;
  if (std::isnan(frames)) return 0;
  if (frames > limit) return static_cast<int64_t>(limit);
  if (frames < -limit) return static_cast<int64_t>(-limit);
  return static_cast<int64_t>(frames);
}

// A NaN fails both comparisons and gives 0.
double limit01(double v) { return v > 1 ? 1 : (v >= 0 ? v : 0); }

const char* ov_open_error_text(int code) {
  switch (code) {
    case OV_EVERSION:
      return "--- Vorbis version mismatch (OV_EVERSION)";
    case OV_EBADHEADER:
      return "--- Invalid Vorbis bitstrem header (OV_EBADHEADER)";
    case OV_ENOTVORBIS:
      return "--- Bitstream is not vorbis data (OV_ENOTVORBIS)";
    case OV_EFAULT:
      return "--- Internal logic fault; indicates a bug or heap/stack corruption (OV_EFAULT)";
    case OV_EREAD:
      return "--- A read from media returned an error (OV_EREAD)";
    default:
      return "--- Unrecognized error code";
  }
}

}  // namespace

size_t ogg_mem_read(void* destination, size_t size, size_t count, void* source) {
  aurex_music* music = static_cast<aurex_music*>(source);
  const int64_t length = static_cast<int64_t>(music->song_data.size());
  // A position outside the data counts as nothing left, so the copy below never starts beyond the
  // song.
  const int64_t left = music->read_pos >= 0 && music->read_pos <= length ? length - music->read_pos : 0;
  if (size == 0 || left == 0) return 0;
  // Whole items only, as fread does; a request larger than the song is cut to it.
  const size_t items = std::min(count, static_cast<size_t>(left) / size);
  std::memcpy(destination, music->song_data.data() + music->read_pos, items * size);
  music->read_pos += static_cast<int64_t>(items * size);
  return items;
}

int ogg_mem_seek(void* source, ogg_int64_t offset, int whence) {
  aurex_music* music = static_cast<aurex_music*>(source);
  const int64_t length = static_cast<int64_t>(music->song_data.size());
  int64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_END ? length : music->read_pos);
  // Outside the song's bytes the position stays where it was.
  if (offset < -base || offset > length - base) return -1;
  music->read_pos = base + offset;
  return 0;
}

long ogg_mem_tell(void* source) { return static_cast<long>(static_cast<aurex_music*>(source)->read_pos); }

aurex_music::aurex_music() = default;

aurex_music::~aurex_music() {
  if (open_flag) ov_clear(&decoder);
}

int aurex_music::push_song(const std::string& name, double loop_start_s, double loop_end_s) {
  songs.push_back({name, loop_start_s, loop_end_s});
  return 0;
}

// Only the stack changes here; the song that plays is faded out by the following updates.
int aurex_music::pop_song() {
  if (songs.empty()) {
    log_line('*', "aurex music pop song fatal: overpopping song stack");
    return -1;
  }
  songs.pop_back();
  return 0;
}

// An empty stack gives an entry without a name: update then fades out what is playing and opens
// nothing.
aurex_music::song_entry aurex_music::top_song() const { return songs.empty() ? song_entry{} : songs.back(); }

void aurex_music::update(double dt) {
  if (!init_flag) return;
  // Muting moves only this factor; the song goes on being decoded, so unmuting resumes further
  // along and not where the mute began.
  fader = limit01(fader + (mute ? -fader_rate : fader_rate) * dt);
  const song_entry top = top_song();
  if (!open_flag) {
    if (!top.name.empty()) {
      state = 0;
      current = top;
      // A song that fails to open is tried again next frame while it stays on top.
      open(current);
    }
  } else if (top.name != current.name) {
    state = 2;
  }
  step_fade(dt);
}

// With dt at 1/60 s a fade in from 0 adds about 0.133 a call and is full at the eighth; a fade out
// from 1 needs 172 calls.
void aurex_music::step_fade(double dt) {
  if (state == 0) {
    double f = fade + fade_in_rate * dt;
    if (f >= 1) {
      f = 1;
      state = 1;
    } else if (f < 0) {
      f = 0;
    }
    fade = f;
  } else if (state == 2) {
    fade = limit01(fade - fade_out_rate * dt);
    if (fade <= 0) finish_fade_out();
  }
}

void aurex_music::finish_fade_out() {
  fade = 0;
  state = 3;
  // Cleared together with closing, so that the next update finds no open song and opens whatever
  // is on top by then.
  current = song_entry{};
  close();
}

// Does without the fades. A fade in that starts from 0 reaches 0.8 in this step and is then set to
// full. When another song was playing, this call only ends it; the new top is opened by the next
// one.
void aurex_music::update_and_settle() {
  update(0.1);
  if (state == 0) {
    fade = 1;
    state = 1;
  } else if (state == 2) {
    finish_fade_out();
  }
}

int aurex_music::refuse(const std::string& text) {
  ov_clear(&decoder);
  log_line('*', text);
  return -1;
}

int aurex_music::open(const song_entry& entry) {
  const std::string& name = entry.name;
  if (!init_flag) {
    log_line('*', "aurex music open fatal: init flag not set");
    return -1;
  }
  // The old song must be closed before its bytes are replaced below, because its decoder still
  // reads from song_data.
  if (open_flag && close() != 0) {
    log_line('*', "aurex_music open fatal: stream already open, and can't close it.");
    return -1;
  }
  read_pos = 0;
  if (!music_glob) {
    log_line('*', "aurex music open fatal: no fileglob");
    return -1;
  }
  if (!music_glob->is_open()) {
    log_line('*', "aurex music open fatal: music fileglob is not open");
    return -1;
  }
  if (!music_glob->exists(name)) {
    log_line('*', "aurex music open fatal: song ``", name, "'' does not exist in fileglob");
    return -1;
  }
  if (music_glob->read(song_data, name) != 0) {
    log_line('*', "aurex music open fatal: error reading glob for song ``", name, "''");
    return -1;
  }

  // No close callback: the bytes belong to the player and outlive the decoder.
  const ov_callbacks callbacks = {ogg_mem_read, ogg_mem_seek, nullptr, ogg_mem_tell};
  // A failed open leaves the decoder cleared by vorbisfile itself.
  int code = ov_open_callbacks(this, &decoder, nullptr, 0, callbacks);
  if (code != 0) {
    log_line('!', "aurex music open fatal: ogg error ", code, " on ov_open; opening ", name);
    log_line('!', ov_open_error_text(code));
    return -1;
  }
  // From here a refusal must clear the decoder, or every retry would leak one.
  if (!ov_seekable(&decoder)) return refuse("aurex music open fatal: ogg file isn't seekable; opening " + name);
  const vorbis_info* info = ov_info(&decoder, -1);
  if (!info) return refuse("aurex music open fatal: ogg file has no info (internal to ogg lib?); opening " + name);
  const int channels = info->channels;
  const long rate = info->rate;
  // fill_buffer counts 4 bytes to a frame, which holds for two channels only.
  if (channels != 2)
    return refuse("aurex music open fatal: ogg has " + std::to_string(channels) + " != 2 channels; opening " + name);
  // Only a warning, since nothing here resamples: a 22050 Hz song on a 44100 Hz output plays at
  // twice its speed.
  if (rate != audio_rate)
    log_line('!', "aurex music open warning: ogg rate ", rate, " != ", audio_rate, "; opening ", name);

  std::lock_guard<std::mutex> lock(mutex);
  section = 0;
  pos_frames = 0;
  total_frames = ov_pcm_total(&decoder, -1);
  if (total_frames == OV_EINVAL) return refuse("aurex music open fatal: can't get pcm total from " + name);
  // Loop points count frames at audio_rate: at 44100, 2.5 s becomes frame 110250.
  loop_start = frames_of(entry.loop_start_s * audio_rate);
  if (entry.loop_end_s > 0) {
    loop_end = frames_of(audio_rate * entry.loop_end_s);
    if (loop_end > total_frames) {
      log_line('!', "aurex music open warning: loop end is past end of song, clamping");
      loop_end = total_frames;
    }
  } else {
    loop_end = total_frames;
  }
  log_line('-', "aurex_music open: opened music");
  log_line('-', "--- ogg file name ", name);
  log_line('-', "--- sample rate ", rate);
  log_line('-', "--- audio channels ", channels);
  // Set after the positions are ready, since mix starts decoding as soon as it sees the flag.
  open_flag = true;
  return 0;
}

int aurex_music::close() {
  if (!init_flag) {
    log_line('*', "aurex music close fatal: init flag not set");
    return -1;
  }
  if (!open_flag) {
    log_line('*', "aurex music close fatal: stream not open");
    return -1;
  }
  int cleared;
  {
    // Waits for a mix in progress to finish, so the decoder is never cleared while it is being
    // read.
    std::lock_guard<std::mutex> lock(mutex);
    open_flag = false;
    cleared = ov_clear(&decoder);
  }
  if (cleared != 0) log_line('!', "aurex music close warning: ov clear failed");
  return 0;
}

int aurex_music::mix(int16_t* buffer, int frames) {
  // At volume 0 nothing is decoded, so the song stands still and later goes on from the same
  // place.
  if (!open_flag || volume == 0) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  // Asked again under the lock, because close may have run between the first test and the lock.
  if (!open_flag) return 0;
  return fill_buffer(buffer, frames);
}

void aurex_music::seek_to_loop_start() {
  pos_frames = loop_start;
  if (ov_pcm_seek(&decoder, loop_start) != 0)
    log_line('!', "aurex music fill buffer warning: error seeking to start of stream");
}

int aurex_music::fill_buffer(int16_t* buffer, int frames) {
  int remaining = frames > 0 ? frames : 0;
  char* out = reinterpret_cast<char*>(buffer);
  while (remaining > 0) {
    // A round stops at the loop end at the latest. With the end at 100000, the position at 99800
    // and 1024 frames to fill, the first round takes 200 frames, seeks to the loop start, and the
    // second takes 824.
    int64_t want = loop_end - pos_frames;
    if (want > remaining) want = remaining;
    if (want < 0) want = 0;
    const int bytes = static_cast<int>(4 * want);
    int got = 0;
    // ov_read often returns less than asked, so it is called until the round is full; 0 means the
    // stream ended, and a negative value is an error.
    while (got < bytes) {
      long n = ov_read(&decoder, out + got, bytes - got, 0, 2, 1, &section);
      if (n < 1) break;
      got += static_cast<int>(n);
    }
    const int got_frames = got / 4;
    if (got == bytes) {
      pos_frames += got_frames;
      if (pos_frames >= loop_end) seek_to_loop_start();
    } else {
      log_line('!', "aurex music fill buffer hq: bad loop point? seeking to stream start; total read is ", got);
      log_line('!', "--- loop end ", loop_end, " but stream expires at ", pos_frames + got_frames);
      seek_to_loop_start();
    }
    // No progress (a loop start at or past the loop end, or a failed seek)
    // would repeat forever; the caller clears what was not delivered.
    if (got_frames == 0) break;
    remaining -= got_frames;
    out += 4 * got_frames;
  }
  const int delivered = (frames > 0 ? frames : 0) - remaining;

  const double g = volume * gain * fade * fader;
  // The factors become one 16.16 fixed-point scale, the same for the whole buffer: 0.5 gives
  // 32768, which turns a sample of 1000 into 500. A product above 1 is held at 1, so music is
  // never amplified and the result always fits 16 bits.
  const int64_t scale = g > 1 ? 65536 : (g >= 0 ? static_cast<int64_t>(g * 65536) : 0);
  if (scale != 65536) {
    for (int i = 0; i < 2 * delivered; ++i) buffer[i] = static_cast<int16_t>((scale * buffer[i]) >> 16);
  }
  return delivered;
}
