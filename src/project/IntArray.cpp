/*
 * Implements the bounds-checked accessors of TIntArray and the reader for ";"-terminated integer
 * lists. Get, Set and Delete share CheckIndex, which throws Exception outside 0 .. Count() - 1.
 * ReadIntList hands each stretch before a ";" to ParseEntry, which trims spaces and accepts the
 * stretch only if it is wholly one integer.
 */
#include "project/IntArray.h"

#include <charconv>

#include "platform/Exception.h"

namespace {

void CheckIndex(int index, int count) {
  if (index < 0 || index >= count)
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A hand-edited or damaged list may hold words or huge numbers; such entries are left out
// rather than ending the show.
bool ParseEntry(const char* first, const char* last, std::int32_t& value) {
  while (first < last && IsSpace(*first)) ++first;
  while (last > first && IsSpace(last[-1])) --last;
  // from_chars takes no leading "+", so one is dropped here; "+-5" still fails.
  if (first < last && *first == '+') ++first;
  if (first == last) return false;
  auto [end, error] = std::from_chars(first, last, value);
  // " 7x" stops at "x", so end differs from last and it is skipped; "99999999999" fails with
  // result_out_of_range.
  return error == std::errc() && end == last;
}

}  // namespace

std::int32_t TIntArray::Get(int index) const {
  CheckIndex(index, Count());
  return Items[static_cast<std::size_t>(index)];
}

void TIntArray::Set(int index, std::int32_t value) {
  CheckIndex(index, Count());
  Items[static_cast<std::size_t>(index)] = value;
}

void TIntArray::Delete(int index) {
  CheckIndex(index, Count());
  Items.erase(Items.begin() + index);
}

TIntArray ReadIntList(const std::string& text) {
  TIntArray list;
  const char* start = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = start; p < end; ++p) {
    if (*p != ';') continue;
    std::int32_t value = 0;
    if (ParseEntry(start, p, value)) list.Add(value);
    // The next stretch starts after this ";", so text after the last ";" is never parsed.
    start = p + 1;
  }
  return list;
}
