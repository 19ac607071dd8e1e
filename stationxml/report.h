// Messages of the StationXML library: one line on standard error, flushed at once.
#ifndef V0SEED_STATIONXML_REPORT_H
#define V0SEED_STATIONXML_REPORT_H

__attribute__((format(printf, 1, 2))) void stationxml_report(const char* format, ...);

#endif  // V0SEED_STATIONXML_REPORT_H
