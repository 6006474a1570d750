#include "sprite_hash.h"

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
  return primes[sizeof primes / sizeof primes[0] - 1];
}

}  // namespace

sprite_hash::sprite_hash() : buckets_(prime_at_least(100), nullptr) {}

sprite_hash::~sprite_hash() { clear(); }

uint64_t sprite_hash::hash(const std::string& name) {
  uint64_t h = 0;
  for (char c : name) {
    if (c == 0) break;
    h = 5 * h + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
  }
  return h;
}

void sprite_hash::insert(const std::string& name, const ref<sprite>& value) {
  const uint64_t h = hash(name);
  for (node* n = buckets_[h % buckets_.size()]; n; n = n->next)
    if (n->key == name) {
      n->value = value;
      return;
    }
  if (count_ + 1 > buckets_.size()) grow(count_ + 1);
  node*& head = buckets_[h % buckets_.size()];
  head = new node{name, value, head};
  ++count_;
}

const ref<sprite>* sprite_hash::find(const std::string& name) const {
  for (node* n = buckets_[hash(name) % buckets_.size()]; n; n = n->next)
    if (n->key == name) return &n->value;
  return nullptr;
}

void sprite_hash::erase_deleted() {
  for (node*& head : buckets_) {
    node** link = &head;
    while (node* n = *link) {
      if (n->value && n->value->deleted) {
        *link = n->next;
        delete n;
        --count_;
      } else {
        link = &n->next;
      }
    }
  }
}

void sprite_hash::clear() {
  for (node*& head : buckets_) {
    // Iteratively: a chain of colliding names may be long.
    while (node* n = head) {
      head = n->next;
      delete n;
    }
  }
  count_ = 0;
}

size_t sprite_hash::chain_length(const std::string& name) const {
  size_t length = 0;
  for (node* n = buckets_[hash(name) % buckets_.size()]; n; n = n->next) ++length;
  return length;
}

void sprite_hash::grow(size_t wanted) {
  const uint64_t next = prime_at_least(wanted);
  if (next <= buckets_.size()) return;
  std::vector<node*> fresh(next, nullptr);
  for (node* head : buckets_) {
    while (node* n = head) {
      head = n->next;
      node*& slot = fresh[hash(n->key) % next];
      n->next = slot;
      slot = n;
    }
  }
  buckets_.swap(fresh);
}
