#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/CRandom.h"

namespace {

// The effects' pictures are pinned to the C library's sequence: the private state must give
// rand()'s numbers for every seed, 0 and large ones included, and not disturb rand() itself.
TEST(CRandomTest, GivesRandsSequenceForTheSeed) {
  for (unsigned seed : {0u, 1u, 7u, 1234u, 20261217u, 4294967295u}) {
    SCOPED_TRACE(seed);
    platform::CRandom random(seed);
    std::srand(seed);
    for (int i = 0; i < 2000; ++i) {
      const int expected = std::rand();
      ASSERT_EQ(random.Next(), expected) << "draw " << i;
    }
  }
}

}  // namespace
