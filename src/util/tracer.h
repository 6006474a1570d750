#pragma once
// Instance tracer: live counts per class name and the labels of live
// instances, to find leaks. A traced class X carries TRACED_CLASS(X) as its
// first data member; for nested names use the underscored name
// (TRACED_CLASS(gateway_node) inside gateway::node).
#include <cstdint>
#include <string>

namespace tracer {

void enable(const std::string& name);
void register_instance(const char* name);
void unregister_instance(const char* name, const std::string& label);
void add_label(const char* name, const std::string& label);
void remove_label(const char* name, const std::string& label);
int32_t count(const std::string& name);
void dump(bool detailed);
void close();

// Base of every nested tracer record: a copy is a new instance, an
// assignment only copies the label.
class record {
 public:
  explicit record(const char* class_name) : class_name_(class_name) { register_instance(class_name_); }
  record(const record& other) : class_name_(other.class_name_) { register_instance(class_name_); }
  record& operator=(const record& other) {
    label_ = other.label_;
    return *this;
  }
  virtual ~record() { unregister_instance(class_name_, label_); }

  void set_label(const std::string& label) {
    remove_label(class_name_, label_);
    label_ = label;
    add_label(class_name_, label_);
  }
  const std::string& label() const { return label_; }

 private:
  const char* class_name_;
  std::string label_;
};

}  // namespace tracer

#define TRACED_CLASS(NAME)                            \
  struct NAME##_TRACER_STRUCT : tracer::record {      \
    NAME##_TRACER_STRUCT() : tracer::record(#NAME) {} \
  } NAME##_tracer_record
