#pragma once

// How a child process of a store test tells its parent where it is: one
// line a step, flushed at once, so that a parent that kills the child
// knows what the child had acknowledged.

#include <cstdarg>
#include <cstdio>

/// A line to the parent; the format is checked at each call.
[[gnu::format(printf, 1, 2)]] inline void Report(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::printf("\n");
    std::fflush(stdout);
}
