// What the programs that write one document share: its creation time, and
// writing it to standard output or atomically to a named file.
#ifndef V0SEED_DOCUMENT_H
#define V0SEED_DOCUMENT_H

#include <string>

#include "v0seed/timescale.h"

namespace v0seed {

// The time a document is created, in seconds since 1970 (UTC, without leap
// seconds): what the environment variable SOURCE_DATE_EPOCH holds when it is
// set and not empty, else the current time. False, after a message on
// standard error, when SOURCE_DATE_EPOCH is not a whole number of seconds or
// falls outside the years 1 to 9999 (a document's dates have four-digit
// years). Reads no leap-second table.
bool document_creation_seconds(long long* seconds);

// The same instant on the time scale of the records (loads the leap-second
// table, as every conversion to INT_TIME does).
bool document_creation_time(INT_TIME* created);

// Writes the document to standard output when path is null or "-", otherwise
// to the file path, atomically, as v0seed writes its files (v0seed/output_file.h):
// the file takes the name only when complete, whatever ends the process (an
// earlier file of that name stays intact until then, and nothing is left
// behind on failure or by a signal). A path that names a symbolic link,
// a device or a pipe is written through in place instead. False after a
// message on standard error naming what (as "StationXML document") when it
// cannot be written, also past the file-size limit (the output files'
// handlers turn SIGXFSZ into EFBIG).
bool write_document(const std::string& text, const char* path, const char* what);

// The program's message when its input list could not be read to its end:
// the document would miss channels or events, so none is written.
extern const char* const kMsgListFailed;

}  // namespace v0seed

#endif  // V0SEED_DOCUMENT_H
