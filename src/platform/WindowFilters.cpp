#include "platform/WindowFilters.h"

#include <utility>

namespace platform {

namespace {

// The low four bits of a system command are the system's own.
constexpr std::uintptr_t kSystemCommandMask = 0xFFF0;

}  // namespace

FilterChain::~FilterChain() {
  *alive_ = false;
  for (const auto& entry : entries_) entry->removed = true;
}

int FilterChain::Install(MessageFilter filter) {
  const int id = nextId_++;
  entries_.push_back(std::make_shared<Entry>(Entry{id, std::move(filter), false}));
  return id;
}

void FilterChain::Remove(int id) {
  std::erase_if(entries_, [id](const std::shared_ptr<Entry>& entry) {
    if (entry->id != id) return false;
    entry->removed = true;
    return true;
  });
}

std::optional<std::intptr_t> FilterChain::Deliver(const Message& message,
                                                  const std::function<void(const Message&)>& followUp) const {
  // Copies: the chain itself may be gone by the time a filter returns.
  const std::vector<std::shared_ptr<Entry>> chain = entries_;
  const std::shared_ptr<bool> alive = alive_;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->removed || !(*it)->filter) continue;
    if (std::optional<std::intptr_t> answer = (*it)->filter(message)) return answer;
  }
  if (*alive && followUp) {
    if (const std::optional<Message> next = DefaultFollowUp(message)) followUp(*next);
  }
  return std::nullopt;
}

std::optional<Message> DefaultFollowUp(const Message& message) {
  switch (message.id) {
    case WM_SYSCOMMAND:
      if ((message.wParam & kSystemCommandMask) == SC_CLOSE) return Message{WM_CLOSE, 0, 0};
      break;
    case WM_KEYDOWN:
      if (message.wParam == VK_F1) return Message{WM_HELP, 0, 0};
      break;
    case WM_SYSKEYDOWN:
      // Under a keyboard grab Alt+F4 never reaches a window manager: the close is ours.
      if (message.wParam == VK_F4 && (message.lParam & kKeyAltDown) != 0)
        return Message{WM_SYSCOMMAND, SC_CLOSE, 0};
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace platform
