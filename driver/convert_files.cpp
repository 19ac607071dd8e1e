// Where a run's reader threads start, and the serial path.
#include "convert_files.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "command_line.h"
#include "parallel_run.h"
#include "v0seed/message.h"

namespace v0seed {

namespace {

// Input bytes from which reader threads are worth starting, unless
// V0SEED_JOBS_FROM gives another number.
constexpr std::uint64_t kThreadWorthy = std::uint64_t{2} << 20;
// Names taken from the list at most before the files they name are
// converted, while it is not yet known whether threads are worth it.
constexpr std::size_t kNamesAhead = 16;

std::uint64_t threads_from() {
  const char* text = std::getenv("V0SEED_JOBS_FROM");
  std::uint64_t n = 0;
  if (text == nullptr || !whole_number(text, UINT64_MAX, &n)) return kThreadWorthy;
  return n;
}

int convert_serially(FileList& list, ChannelWriter& writer, RunAccount& account) {
  while (char* file_name = list.getNextFile()) {
    const int status = convert_file(file_name, writer, account);
    if (status != 0) return status;
    if (account.must_end()) return 1;
  }
  return 0;
}

// Converts the taken names here, one after another, up to the list's end
// when it is among them; 0, else the failing file's status.
int convert_taken(std::deque<TakenName>& taken, ChannelWriter& writer, RunAccount& account) {
  while (!taken.empty()) {
    TakenName t = std::move(taken.front());
    taken.pop_front();
    for (const std::string& text : t.said_before) message("%s", text.c_str());
    if (!t.listed) return 0;
    const int status = convert_file(&t.name[0], writer, account);
    if (status != 0) return status;
    if (account.must_end()) return 1;
  }
  return 0;
}

}  // namespace

int convert_files(FileList& list, ChannelWriter& writer, RunAccount& account, int jobs,
                  std::uint64_t from, const ThreadedRun& threaded) {
  if (jobs <= 1) return convert_serially(list, writer, account);
  // Threads pay only for work that outlasts starting them (a thread, its
  // memory, each page faulted in). Names are taken from the list ahead, a
  // few at a time, until their files come to from bytes: the readers then
  // start with the first of them. Files taken while the inputs are still
  // below it are converted here, one after another. A run on one small
  // file, as a process per file does it, starts none; a run over many files
  // starts them with its first.
  std::uint64_t seen = 0;
  std::deque<TakenName> taken;
  for (;;) {
    while (taken.size() < kNamesAhead && (taken.empty() || (taken.back().listed && seen < from))) {
      taken.push_back(take_name(list));
      seen += taken.back().size();
    }
    if (seen >= from && taken.front().listed) {
      if (std::optional<int> status = threaded(taken, jobs - 1)) return *status;
    }
    // Below the threshold, or no thread could be made: converted here.
    const bool list_ended = !taken.back().listed;
    const int status = convert_taken(taken, writer, account);
    if (status != 0 || list_ended) return status;
    if (seen >= from) return convert_serially(list, writer, account);
  }
}

int convert_files(FileList& list, ChannelWriter& writer, RunAccount& account, int jobs) {
  return convert_files(list, writer, account, jobs, threads_from(),
                       [&](std::deque<TakenName>& taken, int readers) {
                         return convert_on_threads(list, taken, readers, writer, account);
                       });
}

}  // namespace v0seed
