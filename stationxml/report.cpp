/*
 * Passes the variadic arguments to vfprintf as a va_list, then flushes stderr.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>

void stationxml_report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}
