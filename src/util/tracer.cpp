/*
 * Counts live instances per class name and keeps the labels of live ones, in one process-wide
 * state. Traced records report construction, destruction and label changes here, and each report
 * returns at once until enable has been called. Counts move only for names that were enabled, or
 * for every name once trace_all is set; labels are kept for any class that reports one. dump logs
 * the traced classes with their counts, and close empties both maps.
 */
#include "util/tracer.h"

#include <map>
#include <mutex>
#include <set>

#include "util/log.h"

namespace tracer {
namespace {

struct state {
  bool enabled = false;
  bool locking = false;
  bool trace_all = false;
  std::mutex mutex;
  // std::less<> finds a class by its C string without building a std::string.
  std::map<std::string, int32_t, std::less<>> counts;
  std::map<std::string, std::set<std::string>, std::less<>> labels;
};

// Built on first use, so objects constructed before main find it ready.
state& tracer_state() {
  // Never deleted, so records destroyed during static destruction, after main, still find it.
  static state* s = new state;
  return *s;
}

// Locks only while the tracer is enabled (the lock flag of the tracer).
class guard {
 public:
  // Remembers the flag as it was here, so the destructor unlocks exactly when this locked, even if
  // the flag changes in between.
  explicit guard(state& s) : s_(s), locked_(s.locking) {
    if (locked_) s_.mutex.lock();
  }
  ~guard() {
    if (locked_) s_.mutex.unlock();
  }
  guard(const guard&) = delete;
  guard& operator=(const guard&) = delete;

 private:
  state& s_;
  bool locked_;
};

bool is_traced(const state& s, const char* name) { return s.trace_all || s.counts.find(name) != s.counts.end(); }

int32_t& count_of(state& s, const char* name) {
  auto it = s.counts.find(name);
  if (it == s.counts.end()) it = s.counts.emplace(name, 0).first;
  return it->second;
}

std::set<std::string>& labels_of(state& s, const char* name) {
  auto it = s.labels.find(name);
  if (it == s.labels.end()) it = s.labels.emplace(name, std::set<std::string>()).first;
  return it->second;
}

}  // namespace

void enable(const std::string& name) {
  state& s = tracer_state();
  if (!s.enabled) {
    s.enabled = true;
    s.locking = true;
  }
  log_line('-', "tracer enable: ", name);
  if (name == "all") {
    s.trace_all = true;
    return;
  }
  // A class enabled again starts over from 0.
  s.counts[name] = 0;
}

void register_instance(const char* name) {
  state& s = tracer_state();
  if (!s.enabled) return;
  guard g(s);
  if (is_traced(s, name)) ++count_of(s, name);
}

void unregister_instance(const char* name, const std::string& label) {
  state& s = tracer_state();
  if (!s.enabled) return;
  // Comes before the guard: remove_label locks the same mutex, which a thread must not lock twice.
  remove_label(name, label);
  guard g(s);
  if (is_traced(s, name)) --count_of(s, name);
}

void add_label(const char* name, const std::string& label) {
  state& s = tracer_state();
  if (!s.enabled || label.empty()) return;
  guard g(s);
  labels_of(s, name).insert(label);
}

void remove_label(const char* name, const std::string& label) {
  state& s = tracer_state();
  if (!s.enabled || label.empty()) return;
  guard g(s);
  labels_of(s, name).erase(label);
}

int32_t count(const std::string& name) {
  state& s = tracer_state();
  guard g(s);
  auto it = s.counts.find(name);
  return it == s.counts.end() ? -1 : it->second;
}

void dump(bool detailed) {
  state& s = tracer_state();
  log_line('-', "tracer dump: types traced: ", s.counts.size());
  {
    guard g(s);
    for (const auto& [name, n] : s.counts) {
      log_line('-', "class: ", name, " count: ", n);
      if (!detailed) continue;
      // This may add an empty set to labels but no key to counts, so the walk over counts stays
      // valid.
      for (const std::string& label : labels_of(s, name.c_str())) log_line('-', "instance: ", label);
    }
  }
  log_line('-', "tracer dump: finished");
}

void close() {
  state& s = tracer_state();
  s.enabled = false;
  s.locking = false;
  s.counts.clear();
  s.labels.clear();
}

}  // namespace tracer
