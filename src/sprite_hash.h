#pragma once
// The area's index of sprites by name: a hash table with separate chaining.
// A name hashes as h = 5 h + c over its bytes up to the first zero byte (c a
// signed byte, h wrapping at 64 bits), into a prime number of buckets that
// grows through a fixed list of primes (193 first) as soon as the entries
// would outnumber the buckets. Keys are unique.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/ref.h"

class sprite;

class sprite_hash {
 public:
  sprite_hash();
  ~sprite_hash();
  sprite_hash(const sprite_hash&) = delete;
  sprite_hash& operator=(const sprite_hash&) = delete;

  static uint64_t hash(const std::string& name);

  // Adds the entry, or replaces the sprite of the entry of that name.
  void insert(const std::string& name, const ref<sprite>& value);
  // The sprite stored under the name; null when there is none.
  const ref<sprite>* find(const std::string& name) const;
  // Drops every entry whose sprite is marked deleted.
  void erase_deleted();
  void clear();

  size_t size() const { return count_; }
  size_t bucket_count() const { return buckets_.size(); }
  // The length of the chain the name falls into.
  size_t chain_length(const std::string& name) const;

 private:
  struct node {
    std::string key;
    ref<sprite> value;
    node* next;
  };
  void grow(size_t wanted);

  std::vector<node*> buckets_;
  size_t count_ = 0;
};
