/*
 * Exercises a hash index from names to sprites: the hash itself, the remainder taken without a
 * division, and then insert, find, growth and erasing. Several names are chosen to collide, since
 * a chain may hold entries with equal hashes and find must still tell them apart by the full key.
 * The index holds counted handles, so a sprite in it stays alive until its entry is erased,
 * replaced or cleared.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sprite.h"
#include "sprite_hash.h"

namespace {

ref<sprite> named(const std::string& name) {
  ref<sprite> s(new sprite);
  s->name = name;
  return s;
}

TEST(SpriteHash, HashesSignedBytesUpToTheFirstZero) {
  EXPECT_EQ(sprite_hash::hash(""), 0u);
  // Each byte is added to five times the sum so far: 5 * 97 + 98 is 583 for "ab".
  EXPECT_EQ(sprite_hash::hash("ab"), 5u * 'a' + 'b');
  EXPECT_EQ(sprite_hash::hash("abc"), 25u * 'a' + 5u * 'b' + 'c');
  // A byte above 127 counts as negative; the sum wraps.
  EXPECT_EQ(sprite_hash::hash("\xff"), ~uint64_t(0));
  EXPECT_EQ(sprite_hash::hash("a\xff"), 5u * 'a' - 1);
  EXPECT_EQ(sprite_hash::hash(std::string("a\0b", 3)), sprite_hash::hash("a"));
}

TEST(SpriteHash, RemainderWithoutDividingIsExact) {
  std::mt19937_64 random(7);
  for (uint64_t d : std::initializer_list<uint64_t>{5, 193, 12289, 3145739, 4294967291}) {
    const unsigned __int128 r = sprite_hash::reciprocal_of(d);
    // These sit on and beside multiples of d and at the top of the 64-bit range, where a
    // reciprocal rounded the wrong way would be off by one.
    for (uint64_t a : std::initializer_list<uint64_t>{0, 1, d - 1, d, d + 1, d * d, ~0ull, ~0ull - 1, ~0ull / d * d})
      ASSERT_EQ(sprite_hash::remainder(a, r, d), a % d) << a << " % " << d;
    for (int i = 0; i < 100000; ++i) {
      const uint64_t a = random();
      ASSERT_EQ(sprite_hash::remainder(a, r, d), a % d) << a << " % " << d;
    }
  }
}

TEST(SpriteHash, CollidingNamesKeepTheirOwnEntries) {
  sprite_hash index;
  // "ab" and "b]" both hash to 583; a NUL ends the hash but not the name.
  // The long twins share their hash, length and last eight bytes, and so
  // their chain and tag: only their first bytes tell them apart.
  const std::string names[] = {"ab", "b]", "a", std::string("a\0b", 3), "xab_standing", "xb]_standing"};
  EXPECT_EQ(sprite_hash::hash("b]"), sprite_hash::hash("ab"));
  EXPECT_EQ(sprite_hash::hash("xb]_standing"), sprite_hash::hash("xab_standing"));
  for (const std::string& n : names) index.insert(n, named(n));
  EXPECT_EQ(index.size(), 6u);
  // Equal hashes share a bucket, and a length of two in each chain also means that none of the
  // three pairs fell together with another.
  EXPECT_EQ(index.chain_length("xab_standing"), 2u);
  EXPECT_EQ(index.chain_length("ab"), 2u);
  EXPECT_EQ(index.chain_length("a"), 2u);
  for (const std::string& n : names) {
    const sprite_hash::entry* found = index.find(n);
    ASSERT_TRUE(found) << n;
    EXPECT_EQ(found->value->name, n);
    EXPECT_EQ(found->object, found->value.get());
  }
  EXPECT_FALSE(index.find("b"));
  EXPECT_FALSE(index.find("ba"));
  EXPECT_FALSE(index.find("xba_standing"));
  EXPECT_FALSE(index.find("ab_standing"));

  // The same key again replaces the entry's sprite.
  ref<sprite> second = named("ab");
  // object repeats the pointer that value holds, so a replacement has to change both.
  index.insert("ab", second);
  EXPECT_EQ(index.size(), 6u);
  EXPECT_EQ(index.find("ab")->value, second);
  EXPECT_EQ(index.find("ab")->object, second.get());
}

TEST(SpriteHash, AnEntryKnowsWhetherItsKeyNamesItsSprite) {
  sprite_hash index;
  index.insert("crab", named("crab"));
  // A key need not be the sprite's own name: the index accepts the tern under gull and reports the
  // entry as misnamed.
  index.insert("gull", named("tern"));
  EXPECT_FALSE(sprite_hash::misnamed(*index.find("crab")));
  EXPECT_TRUE(sprite_hash::misnamed(*index.find("gull")));
  // Replacing an entry's sprite decides again.
  index.insert("gull", named("gull"));
  index.insert("crab", named("lobster"));
  EXPECT_FALSE(sprite_hash::misnamed(*index.find("gull")));
  EXPECT_TRUE(sprite_hash::misnamed(*index.find("crab")));
}

TEST(SpriteHash, GrowsThroughThePrimesAsEntriesOutnumberBuckets) {
  sprite_hash index;
  EXPECT_EQ(index.bucket_count(), 193u);
  struct step {
    int entries;
    size_t buckets;
  } steps[] = {{193, 193}, {194, 389}, {389, 389}, {390, 769}, {1543, 1543}, {1544, 3079}, {10000, 12289}};
  // added carries over from row to row, so each row only tops the index up. 193 entries still fit
  // 193 buckets; the 194th makes them 389.
  int added = 0;
  for (const step& s : steps) {
    for (; added < s.entries; ++added) index.insert("sprite" + std::to_string(added), named("x"));
    EXPECT_EQ(index.bucket_count(), s.buckets) << s.entries;
  }
  EXPECT_EQ(index.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(index.find("sprite" + std::to_string(i))) << i;
  // Replacing never grows.
  for (int i = 0; i < 10000; ++i) index.insert("sprite" + std::to_string(i), named("y"));
  EXPECT_EQ(index.size(), 10000u);
  EXPECT_EQ(index.bucket_count(), 12289u);
}

TEST(SpriteHash, ErasesOnlyTheDeleted) {
  sprite_hash index;
  ref<sprite> a = named("a"), b = named("b]"), c = named("ab");
  index.insert("a", a);
  index.insert("b]", b);
  index.insert("ab", c);
  // "b]" shares its chain with "ab", so taking it out must leave the other one reachable.
  b->deleted = true;
  index.erase_deleted();
  EXPECT_EQ(index.size(), 2u);
  EXPECT_FALSE(index.find("b]"));
  EXPECT_TRUE(index.find("ab"));
  EXPECT_TRUE(index.find("a"));
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_FALSE(index.find("a"));
  // The handles the index held are gone.
  EXPECT_EQ(a.count(), 1);
}

}  // namespace
