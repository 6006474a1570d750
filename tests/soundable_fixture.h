#pragma once
// Soundables against a real mixer of 20 voices, mixed into buffers rather
// than a device: short WAV samples in the working folder's "data/sound/",
// soundables built from Lua table text, and the voices each update started.
#include <map>
#include <string>
#include <vector>

#include "area.h"
#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "folders.h"
#include "log_capture.h"
#include "script_test_env.h"
#include "soundable.h"
#include "soundable_group.h"
#include "soundable_step.h"
#include "sstate.h"
#include "util/wav_fixture.h"
#include "world.h"

// A real mixer of 20 voices in place of the program's, with an empty group
// registry and an empty step-profile table, mixed into buffers rather than a
// device; it tells which voices each update started.
struct mixer_probe {
  struct heard {
    std::string name;  // the sample's name as given to name_sample, "" for none
    float rate, volume, pan;
  };

  void start() {
    old_mixer_ = mixer_instance;
    mixer_.init(20);
    mixer_instance = &mixer_;
    old_groups_ = soundable_groups;
    soundable_groups = nullptr;
    soundable_group::registry_init();
    saved_profiles_ = step_soundable_profiles;
    step_soundable_profiles.clear();
  }
  void stop() {
    step_soundable_profiles = saved_profiles_;
    soundable_group::registry_close();
    soundable_groups = old_groups_;
    mixer_instance = old_mixer_;
  }

  // Voices playing this sample report it by the name.
  void name_sample(const sample* s, const std::string& name) { names_[s] = name; }

  // The voices started since the last call, in pool order.
  std::vector<heard> take_heard() {
    std::vector<heard> out;
    for (const ref<aurex_voice>& v : mixer_.voices) {
      if (!v->is_ready() || reported_[v->id]) continue;
      reported_[v->id] = true;
      auto named = names_.find(v->sample.get());
      out.push_back({named == names_.end() ? "" : named->second, v->rate, v->volume, v->pan});
    }
    return out;
  }
  // The sample names of take_heard.
  std::vector<std::string> take_names() {
    std::vector<std::string> out;
    for (const heard& h : take_heard()) out.push_back(h.name);
    return out;
  }
  // The updates (counted from 1) among `count` steps of dt in which a sound
  // started, each sample ending before the next update.
  std::vector<int> sounding_updates(soundable& s, double dt, int count) {
    std::vector<int> out;
    for (int i = 1; i <= count; ++i) {
      s.update(&listener_, dt);
      if (!take_heard().empty()) out.push_back(i);
      end_sounds();
    }
    return out;
  }
  // Lets every started sample end, as the audio thread would.
  void end_sounds() {
    stereo_buffer b(4096);
    mixer_.mix(b.data(), b.frames());
    for (const ref<aurex_voice>& v : mixer_.voices) reported_[v->id] = v->is_ready() && reported_[v->id];
  }

  aurex_mixer mixer_;
  aurex_mixer* old_mixer_ = nullptr;
  soundable_group_registry* old_groups_ = nullptr;
  std::map<const sample*, std::string> names_;
  std::map<int, bool> reported_;
  std::map<std::string, std::vector<step_soundable_layer>> saved_profiles_;
  sstate listener_;
};

class soundable_test : public script_test_env, protected mixer_probe {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    start();
  }
  void TearDown() override {
    if (vale_) {
      log_capture quiet;
      cur_world->close_area(vale_);
      delete cur_world;
      cur_world = nullptr;
      vale_.release();
      world_prefix = saved_prefix_;
    }
    stop();
    script_test_env::TearDown();
  }

  // A world of one open area "vale", size x size tiles and current, its
  // folder below "world/"; closed again at the end.
  void open_vale(int size) {
    saved_prefix_ = world_prefix;
    world_prefix = "world/";
    log_capture quiet;
    cur_world = new world;
    vale_ = ref<area>(new area);
    vale_->init(L, "vale", {{size, size}});
    vale_->get_dir();
    cur_world->open_area(vale_);
    cur_world->set_cur_area("vale");
  }

  // A sample of `frames` frames at "data/sound/<name>.wav".
  void sound(const std::string& name, int frames = 8) {
    const std::string path = "data/sound/" + name + ".wav";
    write(path, make_wav(1, 1, 44100, 16, std::string(static_cast<size_t>(2 * frames), '\x10')));
    name_sample(loader_.load_sample(path).get(), name);
  }

  // The soundable the Lua table expression describes; the stack is kept.
  ref<soundable> build(const std::string& table) {
    const int top = lua_gettop(L);
    EXPECT_EQ(luaL_loadstring(L, ("return " + table).c_str()), LUA_OK) << table;
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << table;
    ref<soundable> s = generate_soundable(L);
    lua_settop(L, top);
    return s;
  }

  ref<area> vale_;
  std::string saved_prefix_;
};
