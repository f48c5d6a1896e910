#pragma once

#include "BenchProcess.h"
#include "ThreadActivity.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the process benchmarks print: the machine they ran on, the rows the
// bench script logs, and CPU time per thread between two readings.

inline constexpr std::chrono::seconds benchStartLimit{30};
inline constexpr std::chrono::seconds benchRowLimit{300};

void printMachine();
// The sample at `fraction` (0 to 1) of the sorted samples; there must be one.
double percentile(std::vector<double> samples, double fraction);
std::string threadLabel(const ThreadActivity& thread, pid_t pid);
// Nanoseconds of CPU each thread present in both readings spent between them.
std::vector<std::pair<std::string, double>> cpuSpent(pid_t pid,
                                                     const std::vector<ThreadActivity>& before,
                                                     const std::vector<ThreadActivity>& after);
// The next row of the script holding `row`, from `row` on without "bench ";
// nothing (and a message) when it does not come.
std::optional<std::string> benchRow(BenchProcess& tesk, const char* row);
// Reads the rates and round trips of the script's call measurement, which
// starts after its `startRow`, and prints them with the CPU time per call of
// each thread.
bool printCallFigures(BenchProcess& tesk, const char* startRow);
