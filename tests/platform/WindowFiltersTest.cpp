/*
 * Tests DefaultFollowUp and FilterChain. DefaultFollowUp turns close commands, F1, and Alt+F4 into
 * the message that should follow them. FilterChain::Install returns an id for Remove, and Deliver
 * calls the filters newest first. When a filter answers, Deliver returns that answer and sends no
 * follow-up; when none answers, the default follow-up goes to the callback. Filters may remove
 * others or destroy the chain while a message is being delivered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/WindowFilters.h"

namespace {

using platform::FilterChain;
using platform::Message;

TEST(WindowFiltersTest, DefaultTreatmentTurnsCloseHelpAndAltF4IntoTheirMessages) {
  struct Case {
    Message message;
    std::optional<std::uint32_t> followUp;
    std::uintptr_t followUpParam;
  };
  // Alt+F4 is recognised by WM_SYSKEYDOWN with kKeyAltDown set in lParam; a plain F4 keydown, or a
  // syskeydown without that flag, has no follow-up.
  const Case cases[] = {
      {{platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0}, platform::WM_CLOSE, 0},
      {{platform::WM_SYSCOMMAND, platform::SC_CLOSE | 0x2, 0},
       platform::WM_CLOSE,
       0},  // low bits are the system's
      {{platform::WM_SYSCOMMAND, platform::SC_SCREENSAVE, 0}, std::nullopt, 0},
      {{platform::WM_KEYDOWN, platform::VK_F1, 1}, platform::WM_HELP, 0},
      {{platform::WM_KEYDOWN, platform::VK_F4, 1}, std::nullopt, 0},
      {{platform::WM_SYSKEYDOWN, platform::VK_F4, 1 | platform::kKeyAltDown},
       platform::WM_SYSCOMMAND,
       platform::SC_CLOSE},
      {{platform::WM_SYSKEYDOWN, platform::VK_F4, 1}, std::nullopt, 0},
      {{platform::WM_CHAR, 'a', 1}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // Labels any failure with the message id and wParam of its case.
    SCOPED_TRACE(testing::Message() << c.message.id << " " << c.message.wParam);
    const std::optional<Message> next = platform::DefaultFollowUp(c.message);
    ASSERT_EQ(next.has_value(), c.followUp.has_value());
    if (!next) continue;
    EXPECT_EQ(next->id, *c.followUp);
    EXPECT_EQ(next->wParam, c.followUpParam);
    // Every follow-up carries an lParam of zero.
    EXPECT_EQ(next->lParam, 0);
  }
}

TEST(WindowFiltersTest, NewestFilterAnswersFirstAndTheUnansweredGetTheFollowUp) {
  FilterChain chain;
  std::vector<int> calls;
  chain.Install([&](const Message& m) -> std::optional<std::intptr_t> {
    calls.push_back(1);
    return m.id == platform::WM_CHAR ? std::optional<std::intptr_t>(7) : std::nullopt;
  });
  const int second = chain.Install([&](const Message&) -> std::optional<std::intptr_t> {
    calls.push_back(2);
    return std::nullopt;
  });
  std::vector<Message> followUps;
  auto followUp = [&](const Message& m) { followUps.push_back(m); };

  // The newest filter declines and the older one answers 7, so 7 comes back and no follow-up is
  // sent.
  EXPECT_EQ(chain.Deliver({platform::WM_CHAR, 'a', 0}, followUp), std::optional<std::intptr_t>(7));
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
  EXPECT_TRUE(followUps.empty());

  calls.clear();
  chain.Remove(second);
  // With only the first filter left, F1 goes unanswered, so Deliver gives nullopt and the callback
  // receives WM_HELP.
  EXPECT_EQ(chain.Deliver({platform::WM_KEYDOWN, platform::VK_F1, 0}, followUp), std::nullopt);
  EXPECT_EQ(calls, (std::vector<int>{1}));
  ASSERT_EQ(followUps.size(), 1u);
  EXPECT_EQ(followUps[0].id, platform::WM_HELP);
}

// A filter may remove the filters behind it or end the window with its chain: what it took
// away is not called, and a chain that is gone gives no follow-up.
TEST(WindowFiltersTest, FiltersRemovedOrDestroyedDuringTheWalkAreSkipped) {
  // The chain is held through a pointer so that a filter can destroy it in the middle of Deliver.
  auto chain = std::make_unique<FilterChain>();
  std::vector<int> calls;
  const int oldest = chain->Install([&](const Message&) -> std::optional<std::intptr_t> {
    calls.push_back(1);
    return std::nullopt;
  });
  chain->Install([&](const Message& m) -> std::optional<std::intptr_t> {
    calls.push_back(2);
    // Removing the oldest filter during the walk means it is never called, as calls holding only 2
    // shows.
    if (m.id == platform::WM_CHAR) chain->Remove(oldest);
    if (m.id == platform::WM_SYSCOMMAND) chain.reset();
    return std::nullopt;
  });
  int followUps = 0;
  auto followUp = [&](const Message&) { ++followUps; };

  EXPECT_EQ(chain->Deliver({platform::WM_CHAR, 'a', 0}, followUp), std::nullopt);
  EXPECT_EQ(calls, (std::vector<int>{2}));

  calls.clear();
  chain->Install([&](const Message&) -> std::optional<std::intptr_t> {
    calls.push_back(3);
    return std::nullopt;
  });
  // chain.reset() inside the filter clears the unique_ptr, so the call goes through a copy of the
  // pointer taken beforehand.
  FilterChain* raw = chain.get();
  EXPECT_EQ(raw->Deliver({platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0}, followUp), std::nullopt);
  // After filter 2 destroys the chain, SC_CLOSE would normally lead to WM_CLOSE, but no follow-up
  // is sent.
  EXPECT_EQ(calls, (std::vector<int>{3, 2}));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(followUps, 0);
}

}  // namespace
