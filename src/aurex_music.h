#pragma once
// The music player: streams one stereo Ogg Vorbis song at a time from the
// music archive. Scripts keep a stack of songs; once a frame `update` fades
// the playing song out when the top changes and then opens and fades in the
// new top. The whole song file is kept in memory and decoded on the audio
// thread, which asks the player first for every device buffer.
// The header's ready-made stdio callbacks are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class aurex_music {
 public:
  struct song_entry {
    std::string name;         // file name inside the music archive
    double loop_start_s = 0;  // seconds
    double loop_end_s = 0;    // seconds; 0 or less is the end of the song
  };

  aurex_music();
  aurex_music(const aurex_music&) = delete;
  aurex_music& operator=(const aurex_music&) = delete;
  virtual ~aurex_music();

  // Main thread.
  void init() { init_flag = true; }
  void set_mute(bool on) { mute = on; }
  int push_song(const std::string& name, double loop_start_s, double loop_end_s);
  int pop_song();
  void clear_songs() { songs.clear(); }
  song_entry top_song() const;
  int song_count() const { return static_cast<int>(songs.size()); }
  void update(double dt);
  void update_and_settle();
  int open(const song_entry& entry);
  int close();

  // Audio thread. Writes up to `frames` stereo frames from the start of the
  // buffer and returns how many it wrote; the caller clears the rest.
  int mix(int16_t* buffer, int frames);
  // The caller holds `mutex`. Returns the frames delivered: fewer than asked
  // when a round of decoding makes no progress (a failed seek, or a loop
  // start at or past the loop end).
  int fill_buffer(int16_t* buffer, int frames);

  // Read by the audio thread, written by the main thread.
  std::atomic<double> volume{0.5};
  double gain = 1.0;
  std::vector<char> song_data;
  int64_t read_pos = 0;
  bool init_flag = false;
  std::atomic<bool> open_flag{false};
  // Frame positions of the open song; guarded by `mutex`.
  int64_t pos_frames = 0;
  int64_t total_frames = 0;
  int64_t loop_start = 0;
  int64_t loop_end = 0;
  std::atomic<double> fader{1.0};
  bool mute = false;
  OggVorbis_File decoder{};
  int section = 0;
  std::mutex mutex;
  std::vector<song_entry> songs;
  int32_t state = 3;  // 0 fading in, 1 playing, 2 fading out, 3 stopped
  std::atomic<double> fade{0.0};
  song_entry current;

 private:
  void step_fade(double dt);
  void finish_fade_out();
  // Gives the decoder back after a failed open.
  int refuse(const std::string& text);
  void seek_to_loop_start();
};

class fileglob;

// The single music player, created by audio_open; null before.
extern aurex_music* music_instance;
// The music archive the player reads its songs from, opened by start-up;
// null before.
extern fileglob* music_glob;

// Memory callbacks of the decoder; the data source is the player.
size_t ogg_mem_read(void* destination, size_t size, size_t count, void* source);
int ogg_mem_seek(void* source, ogg_int64_t offset, int whence);
long ogg_mem_tell(void* source);
