#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

namespace platform {

// The C library's rand() sequence as srand(seed) starts it, drawn from a state of its own:
// what the effects draw depends on that sequence, and glibc's rand() takes a lock at every
// call, which a run of millions of draws pays for. Elsewhere it is rand() itself.
class CRandom {
 public:
  explicit CRandom(unsigned seed);

  // The next value, 0..RAND_MAX.
  int Next() {
#if defined(__GLIBC__)
    // glibc's generator of the additive feedback kind, x[n] = x[n-3] + x[n-31] over 31
    // words, giving the top 31 bits; inline, since some effects draw millions a run.
    const std::uint32_t value = words_[front_] += words_[rear_];
    front_ = front_ + 1 == kWords ? 0 : front_ + 1;
    rear_ = rear_ + 1 == kWords ? 0 : rear_ + 1;
    return int(value >> 1);
#else
    return std::rand();
#endif
  }

 private:
#if defined(__GLIBC__)
  static constexpr unsigned kWords = 31;
  std::array<std::uint32_t, kWords> words_{};
  unsigned front_ = 0, rear_ = 0;
#endif
};

}  // namespace platform
