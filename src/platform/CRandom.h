#pragma once

#include <memory>

namespace platform {

// The C library's rand() sequence as srand(seed) starts it, drawn from a state of its own:
// what the effects draw depends on that sequence, and glibc's rand() takes a lock at every
// call, which a run of millions of draws pays for. Elsewhere it is rand() itself.
class CRandom {
 public:
  explicit CRandom(unsigned seed);
  ~CRandom();
  CRandom(const CRandom&) = delete;
  CRandom& operator=(const CRandom&) = delete;

  // The next value, 0..RAND_MAX.
  int Next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
