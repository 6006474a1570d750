#pragma once
// The area's index of sprites by name: a hash table with separate chaining.
// A name hashes as h = 5 h + c over its bytes up to the first zero byte (c a
// signed byte, h wrapping at 64 bits), into a prime number of buckets that
// grows through a fixed list of primes (193 first) as soon as the entries
// would outnumber the buckets. Keys are unique.
//
// That hash gives names that differ only in their digits ("crab_17",
// "crab_71") the same value, so chains are long: each bucket keeps its chain
// in one array, and each entry a tag of its name's length and last bytes
// that is compared before the name itself. The tag holds the last eight
// bytes whole, so a lookup compares only the bytes before them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sprite.h"
#include "util/ref.h"

class sprite_hash {
 public:
  struct entry {
    uint64_t tag;  // the length and the last eight bytes of the key
    std::string key;
    ref<sprite> value;
    // The same sprite, so that a lookup reaches it and its handle's count at once.
    sprite* object;
    // Whether the key is not the sprite's name, decided when the entry was
    // made, and the sprite's rename count then: a lookup compares the names
    // again only when the sprite was renamed since.
    bool misnamed;
    uint32_t renames;
  };

  sprite_hash();

  static uint64_t hash(const std::string& name);

  // Adds the entry, or replaces the sprite of the entry of that name.
  void insert(const std::string& name, const ref<sprite>& value);
  // The entry of the name; null when there is none.
  const entry* find(const std::string& name) const;
  // Whether the entry's sprite is no longer named as its key. Inline: every
  // lookup asks.
  static bool misnamed(const entry& e) {
    if (!e.object || e.object->renames == e.renames) return e.misnamed;
    return e.object->name != e.key;
  }
  // Drops every entry whose sprite is marked deleted.
  void erase_deleted();
  void clear();

  size_t size() const { return count_; }
  size_t bucket_count() const { return buckets_.size(); }
  // The length of the chain the name falls into.
  size_t chain_length(const std::string& name) const;

 private:
  struct hashes {
    uint64_t h;
    uint64_t tag;
  };
  static hashes hash_both(const std::string& name);
  void grow(size_t wanted);
  size_t bucket_of(uint64_t h) const { return static_cast<size_t>(remainder(h, reciprocal_, buckets_.size())); }

 public:
  // a % d, computed from the reciprocal (2^128 - 1) / d + 1 without dividing;
  // exact for every 64-bit a and every d below 2^32.
  static uint64_t remainder(uint64_t a, unsigned __int128 reciprocal, uint64_t d) {
    const unsigned __int128 low = reciprocal * a;
    const unsigned __int128 bottom = ((low & ~uint64_t(0)) * d) >> 64;
    return static_cast<uint64_t>((bottom + (low >> 64) * d) >> 64);
  }
  static unsigned __int128 reciprocal_of(uint64_t d) { return ~static_cast<unsigned __int128>(0) / d + 1; }

 private:
  std::vector<std::vector<entry>> buckets_;
  unsigned __int128 reciprocal_;
  size_t count_ = 0;
};
