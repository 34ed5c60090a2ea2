#pragma once
// The message filters of one window and what Windows' default window procedure does with a
// message none of them answers. Every backend delivers through these, so a form sees the
// same messages in the same order under tests and on a screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Messages.h"

namespace platform {

// Answers a message (a result) or passes it on to the filter installed before (nullopt).
using MessageFilter = std::function<std::optional<std::intptr_t>(const Message&)>;

class FilterChain {
 public:
  FilterChain() = default;
  // A walk under way skips the filters it has not reached yet.
  ~FilterChain();
  FilterChain(const FilterChain&) = delete;
  FilterChain& operator=(const FilterChain&) = delete;

  // Puts `filter` in front of the filters installed before; the id removes it again.
  int Install(MessageFilter filter);
  void Remove(int id);

  // Runs `message` through the filters, newest first, until one answers. A filter may install
  // or remove filters, or destroy the window and with it this chain: the walk holds its own
  // list and skips a filter removed meanwhile. When none answers and the chain still exists,
  // the default treatment's follow-up message goes to `followUp` (the window's own delivery).
  std::optional<std::intptr_t> Deliver(const Message& message,
                                       const std::function<void(const Message&)>& followUp) const;

 private:
  struct Entry {
    int id = 0;
    MessageFilter filter;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;  // oldest first
  int nextId_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The default window procedure for a message no filter answered: the message it sends on to
// the same window, or nullopt. WM_SYSCOMMAND SC_CLOSE becomes WM_CLOSE, F1 becomes WM_HELP,
// Alt+F4 becomes WM_SYSCOMMAND SC_CLOSE.
std::optional<Message> DefaultFollowUp(const Message& message);

}  // namespace platform
