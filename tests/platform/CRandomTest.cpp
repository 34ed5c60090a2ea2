#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/CRandom.h"

namespace {

// The effects' pictures are pinned to the C library's sequence: the state must give rand()'s
// numbers for every seed, 0 and large ones included. Where it is rand() itself, the two
// share one state, so the sequences are drawn one after the other.
TEST(CRandomTest, GivesRandsSequenceForTheSeed) {
  for (unsigned seed : {0u, 1u, 7u, 1234u, 20261217u, 4294967295u}) {
    SCOPED_TRACE(seed);
    std::vector<int> drawn;
    platform::CRandom random(seed);
    for (int i = 0; i < 2000; ++i) drawn.push_back(random.Next());
    std::srand(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(drawn[std::size_t(i)], std::rand()) << "draw " << i;
  }
}

}  // namespace
