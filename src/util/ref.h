#pragma once
// Counted handle to a shared object. The last handle deletes the object.
// The count is a plain integer: the handles of one object are used by one
// thread at a time.
#include <cstdint>

template <typename T>
class ref {
 public:
  ref() = default;
  explicit ref(T* object) {
    if (object) control_ = new record{false, 1, object};
  }
  ref(const ref& other) : control_(other.control_) {
    if (control_) ++control_->count;
  }
  ref(ref&& other) noexcept : control_(other.control_) { other.control_ = nullptr; }
  virtual ~ref() { release(); }

  ref& operator=(const ref& other) {
    // Take the new reference first: self-assignment keeps the object alive.
    record* taken = other.control_;
    if (taken) ++taken->count;
    release();
    control_ = taken;
    return *this;
  }
  ref& operator=(ref&& other) noexcept {
    if (this != &other) {
      release();
      control_ = other.control_;
      other.control_ = nullptr;
    }
    return *this;
  }

  void release() {
    if (!control_) return;
    record* r = control_;
    control_ = nullptr;
    if (--r->count == 0) destroy(r);
  }

  T* get() const { return control_ ? control_->object : nullptr; }
  T* operator->() const { return control_->object; }
  T& operator*() const { return *control_->object; }
  explicit operator bool() const { return control_ != nullptr; }
  bool operator==(const ref& other) const { return get() == other.get(); }
  bool operator!=(const ref& other) const { return get() != other.get(); }

  // Number of handles sharing the object; 0 for an empty handle.
  int32_t count() const { return control_ ? control_->count : 0; }

 private:
  struct record {
    bool not_owner;
    int32_t count;
    T* object;
  };
  // Out of line: inlined into callers that release several handles of one
  // object, GCC cannot see that the count guards the delete and warns.
  [[gnu::noinline]] static void destroy(record* r) {
    if (!r->not_owner) delete r->object;
    delete r;
  }

  record* control_ = nullptr;
};
