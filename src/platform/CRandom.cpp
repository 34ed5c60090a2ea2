#include "platform/CRandom.h"

namespace platform {

#if defined(__GLIBC__)

// The C library seeds the state; the draws then go on from a copy of it.
CRandom::CRandom(unsigned seed) {
  random_data data{};
  char table[4 + kWords * 4]{};
  initstate_r(seed, table, sizeof table, &data);
  for (unsigned i = 0; i < kWords; ++i) words_[i] = std::uint32_t(data.state[i]);
  front_ = unsigned(data.fptr - data.state);
  rear_ = unsigned(data.rptr - data.state);
}

#else

CRandom::CRandom(unsigned seed) { std::srand(seed); }

#endif

}  // namespace platform
