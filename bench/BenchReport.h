#pragma once
// Summaries that a benchmark file prints after every benchmark has run, such as a table that
// collects one figure per benchmark argument.

#include <functional>

namespace bench {

// Adds a summary; summaries print in the order they were added.
void AddReport(std::function<void()> print);
void PrintReports();

}  // namespace bench
