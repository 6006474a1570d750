/*
 * Keeps sprites findable by name in chained buckets. Insertion and lookup both start from
 * hash_both, whose first half picks the bucket and whose second half, the tag, rejects most wrong
 * entries before any name is compared. The bucket count and its reciprocal belong together:
 * bucket_of needs both, so they are set as a pair at construction and in grow.
 */
#include "sprite_hash.h"

#include <algorithm>
#include <cstring>

#include "sprite.h"

namespace {

// Each roughly double the last; the table starts at the first that is at least 100.
constexpr uint64_t primes[] = {5ull,         53ull,        97ull,         193ull,        389ull,       769ull,
                               1543ull,      3079ull,      6151ull,       12289ull,      24593ull,     49157ull,
                               98317ull,     196613ull,    393241ull,     786433ull,     1572869ull,   3145739ull,
                               6291469ull,   12582917ull,  25165843ull,   50331653ull,   100663319ull, 201326611ull,
                               402653189ull, 805306457ull, 1610612741ull, 3221225473ull, 4294967291ull};

uint64_t prime_at_least(uint64_t n) {
  for (uint64_t p : primes)
    if (p >= n) return p;
  // Past the largest prime the table stops growing: grow then finds nothing bigger, and the chains
  // simply lengthen.
  return primes[sizeof primes / sizeof primes[0] - 1];
}

}  // namespace

sprite_hash::sprite_hash() : buckets_(prime_at_least(100)), reciprocal_(reciprocal_of(buckets_.size())) {}

uint64_t sprite_hash::hash(const std::string& name) { return hash_both(name).h; }

sprite_hash::hashes sprite_hash::hash_both(const std::string& name) {
  uint64_t h = 0;
  for (char c : name) {
    if (c == 0) break;
    // The byte is sign-extended first, so 0xFF adds -1, wrapping, and not 255.
    h = 5 * h + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
  }
  // Names of one chain mostly differ near their end: the last eight bytes
  // and the length tell them apart before the names are compared.
  uint64_t tail = 0;
  if (name.size() >= 8) {
    std::memcpy(&tail, name.data() + name.size() - 8, 8);
  } else {
    for (char c : name) tail = tail << 8 | static_cast<unsigned char>(c);
  }
  // The name "ab" gives the tail 0x6162 and the tag 0x0200000000006162. Longer names have their
  // length mixed into a byte of the tail, so equal tags prove equal tails only between names of
  // equal length.
  return {h, tail ^ (static_cast<uint64_t>(name.size()) << 56)};
}

void sprite_hash::insert(const std::string& name, const ref<sprite>& value) {
  const hashes k = hash_both(name);
  const bool misnamed = value && value->name != name;
  const uint32_t renames = value ? value->renames : 0;
  for (entry& e : buckets_[bucket_of(k.h)])
    if (e.tag == k.tag && e.key == name) {
      e.value = value;
      e.object = value.get();
      e.misnamed = misnamed;
      e.renames = renames;
      return;
    }
  // Growing changes the bucket count, so it comes before the bucket is picked for the new entry.
  // The 194th entry takes the table from 193 to 389 buckets.
  if (count_ + 1 > buckets_.size()) grow(count_ + 1);
  buckets_[bucket_of(k.h)].push_back(entry{k.tag, name, value, value.get(), misnamed, renames});
  ++count_;
}

// The pointer leads into a chain's array, so a later insert, erase_deleted or clear can leave it
// dangling.
const sprite_hash::entry* sprite_hash::find(const std::string& name) const {
  const hashes k = hash_both(name);
  const size_t size = name.size();
  // Of keys as long as the name, the tag holds the last eight bytes exactly:
  // only the bytes before them are left to compare.
  const size_t head = size > 8 ? size - 8 : 0;
  for (const entry& e : buckets_[bucket_of(k.h)])
    if (e.tag == k.tag && e.key.size() == size && std::memcmp(e.key.data(), name.data(), head) == 0) return &e;
  return nullptr;
}

void sprite_hash::erase_deleted() {
  for (std::vector<entry>& chain : buckets_) {
    const size_t before = chain.size();
    // Entries holding no sprite are kept.
    chain.erase(
        std::remove_if(chain.begin(), chain.end(), [](const entry& e) { return e.object && e.object->deleted; }),
        chain.end());
    count_ -= before - chain.size();
  }
}

void sprite_hash::clear() {
  // The buckets stay as many as they were, so the reciprocal still fits.
  for (std::vector<entry>& chain : buckets_) chain.clear();
  count_ = 0;
}

size_t sprite_hash::chain_length(const std::string& name) const { return buckets_[bucket_of(hash(name))].size(); }

void sprite_hash::grow(size_t wanted) {
  const uint64_t next = prime_at_least(wanted);
  if (next <= buckets_.size()) return;
  std::vector<std::vector<entry>> fresh(next);
  const unsigned __int128 reciprocal = reciprocal_of(next);
  for (std::vector<entry>& chain : buckets_)
    for (entry& e : chain) fresh[remainder(hash(e.key), reciprocal, next)].push_back(std::move(e));
  buckets_.swap(fresh);
  reciprocal_ = reciprocal;
}
