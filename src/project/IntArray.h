#pragma once
// A growable list of 32-bit integers, and the reader for the ";"-terminated integer lists that
// the project stores (effect lists, gradient styles, background choices).

#include <cstdint>
#include <string>
#include <vector>

class TIntArray {
 public:
  void Add(std::int32_t value) { Items.push_back(value); }
  int Count() const { return static_cast<int>(Items.size()); }
  // Get and Delete throw Exception for a position outside 0 .. Count() - 1.
  std::int32_t Get(int index) const;
  void Set(int index, std::int32_t value);
  void Delete(int index);
  void Clear() { Items.clear(); }

  std::vector<std::int32_t> Items;
};

// Reads "12;5; 7;" into [12, 5, 7]: every stretch before a ";" that holds a decimal integer
// (spaces around it allowed) is one entry; empty stretches, stretches that are not a 32-bit
// decimal integer, and text after the last ";" are skipped.
TIntArray ReadIntList(const std::string& text);
