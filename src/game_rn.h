#pragma once
// The script random streams: one current stream that every script-visible
// random value comes from, and a stack of saved streams, so that a scene can
// be replayed from a seed. Engine parts that keep their own generator seed
// it from the current stream, so they follow the scripts' seeding too.
#include <vector>

class rngen;

namespace game {

// The current stream; never null after init_RN.
extern rngen* RN;
// Streams saved by RN_push_stream, most recent last.
extern std::vector<rngen*>* RN_streams;

// An empty stack and a current stream seeded with 1.
void init_RN();
void seed_RN(int seed);
// 0 .. 9,999,999; one draw of the current stream.
int draw_RN_seed();

}  // namespace game
