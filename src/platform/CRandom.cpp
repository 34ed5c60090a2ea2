#include "platform/CRandom.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

#if defined(__GLIBC__)

// glibc's rand() is random() on a 128-byte state of the additive feedback kind; the same
// state of our own gives the same numbers.
struct CRandom::State {
  random_data data{};
  char table[128]{};
};

CRandom::CRandom(unsigned seed) : state_(std::make_unique<State>()) {
  initstate_r(seed, state_->table, sizeof state_->table, &state_->data);
}

int CRandom::Next() {
  std::int32_t value = 0;
  random_r(&state_->data, &value);
  return value;
}

#else

struct CRandom::State {};

CRandom::CRandom(unsigned seed) { std::srand(seed); }

int CRandom::Next() { return std::rand(); }

#endif

CRandom::~CRandom() = default;

}  // namespace platform
