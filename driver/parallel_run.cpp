// Reader threads walk input files ahead of the writing thread, which plays
// each file's events back in the list's order through the same
// FileConversion a serial run uses. Every file is written, every message said
// and every summary line written on that one thread, so the output is a
// serial run's whatever the timing; the readers only parse. An input that the
// run itself makes or replaces before its turn (an output name given as a
// later input) is read again then, as a serial run reads it.
#include "parallel_run.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "command_line.h"
#include "file_reader.h"
#include "handoff_queue.h"
#include "playback.h"
#include "v0seed/message.h"

namespace v0seed {

namespace {

// Files listed ahead of the one being written, beyond one per reader.
constexpr int kFilesAhead = 8;

class ParallelRun {
 public:
  // taken: names already taken from the list, walked before the list's next.
  ParallelRun(FileList& list, std::deque<TakenName>& taken, int readers)
      : list_(list), taken_(taken), readers_(readers), queue_(limits(readers), spins(readers)) {}
  ~ParallelRun() { stop(); }
  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;

  // Starts the readers; false when not even one thread could be made.
  bool start();
  int run(ChannelWriter& writer, RunAccount& account);

 private:
  static HandOffQueue::Limits limits(int readers) {
    HandOffQueue::Limits l;
    l.max_files = kFilesAhead + readers;
    return l;
  }
  // A wait spins before it sleeps only while every thread has a processor
  // of its own, where a spin takes no time from the others.
  static bool spins(int readers) { return readers + 1 <= available_cores(); }

  // The list's next name for a reader, in turn (under the queue's list
  // lock). A zip archive comes in parts, a member at a time, so that its
  // members are walked by several readers at once.
  TakenName take() {
    if (archive_open_) return next_part();
    TakenName t;
    if (taken_.empty()) {
      t = take_name(list_);
    } else {
      t = std::move(taken_.front());
      taken_.pop_front();
    }
    if (!t.listed || !archive_.open(t.name.c_str())) return t;
    archive_open_ = true;
    archive_taken_ = std::move(t);
    TakenName first = next_part();
    first.first = true;
    first.said_before = std::move(archive_taken_.said_before);
    archive_taken_.said_before.clear();
    return first;
  }
  // The open archive's next part: a member, the damage of its list, or its
  // end, after which the archive is done with.
  TakenName next_part() {
    TakenName part = archive_taken_;
    part.first = false;
    if (damaged_) {
      damaged_ = false;
      part.part = TakenName::Part::archive_end;
      archive_open_ = false;
      return part;
    }
    switch (archive_.next(&part.place)) {
      case ArchiveMembers::Next::member:
        part.part = TakenName::Part::member;
        break;
      case ArchiveMembers::Next::damaged:
        part.part = TakenName::Part::damaged_list;
        damaged_ = true;
        break;
      case ArchiveMembers::Next::end:
        part.part = TakenName::Part::archive_end;
        archive_open_ = false;
        break;
    }
    return part;
  }
  void stop();

  FileList& list_;
  std::deque<TakenName>& taken_;
  // The zip archive being taken in parts (under the queue's list lock).
  ArchiveMembers archive_;
  bool archive_open_ = false;
  bool damaged_ = false;  // its list's damage was the last part
  TakenName archive_taken_;
  const int readers_;
  HandOffQueue queue_;
  std::vector<std::thread> threads_;
};

bool ParallelRun::start() {
  // The readers take no signals: a signal that ends the run is handled on
  // the writing thread, which owns every file being written.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  for (int i = 0; i < readers_; ++i) {
    try {
      threads_.emplace_back([this] {
        FileReader reader(queue_);
        while (reader.walk_next([this] { return take(); })) {
        }
      });
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return !threads_.empty();
}

void ParallelRun::stop() {
  queue_.end();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

int ParallelRun::run(ChannelWriter& writer, RunAccount& account) {
  std::deque<FileEvent> events;
  // The listed file being played, for the progress line: a zip archive's
  // parts are one file of the list.
  std::unique_ptr<ListedFile> listed;
  int archive_inputs = 0;  // inputs of the archive's parts played so far
  for (;;) {
    InputFile* file = queue_.front();
    for (const std::string& text : file->said_before) message("%s", text.c_str());
    if (!file->listed) return 0;
    const bool whole = file->part == TakenName::Part::whole;
    if (whole || file->first) {
      listed.reset();
      listed = std::make_unique<ListedFile>(file->name.c_str(), account.progress);
      archive_inputs = 0;
    }
    if (file->part == TakenName::Part::archive_end) {
      // As for_each_input ends an archive none of whose members was an input.
      queue_.drop(file);
      if (archive_inputs == 0) {
        FileConversion conversion(&file->name[0], writer, account);
        conversion.file_without_entries();
      }
      listed.reset();
      if (account.must_end()) return 1;
      queue_.pop_front();
      continue;
    }
    if (!as_found(*file)) {
      // Changed by this run's writing since its reader looked: what the
      // reader made of it is dropped, and the file (the part) is converted
      // here, now, as a serial run reads it.
      queue_.drop(file);
      int status = 0;
      if (whole) {
        listed.reset();
        status = convert_file(&file->name[0], writer, account);
      } else {
        const auto convert = [&](Input& input) {
          ++archive_inputs;
          return convert_input(input, writer, account);
        };
        status = file->part == TakenName::Part::member
                     ? for_member(file->name.c_str(), file->place, convert)
                     : for_damaged_list(file->name.c_str(), convert);
      }
      if (status != 0) return status;
      if (account.must_end()) return 1;
      queue_.pop_front();
      continue;
    }
    // One conversion for each input of the file (each member of an
    // archive), made as its first event is played.
    PlayedFile played(writer, account);
    const ChannelDone done = [this, file](file_event::Channel&& channel) {
      queue_.written(file, std::move(channel.entry), channel.samples);
    };
    for (;;) {
      const bool walked = queue_.take_events(file, &events);
      if (std::optional<int> ends = play(events, played, done)) return *ends;
      if (walked) break;
    }
    archive_inputs += played.inputs;
    played.conversion.reset();
    if (whole) listed.reset();
    queue_.pop_front();
  }
}

}  // namespace

std::optional<int> convert_on_threads(FileList& list, std::deque<TakenName>& taken, int readers,
                                      ChannelWriter& writer, RunAccount& account) {
  ParallelRun run(list, taken, readers);
  if (!run.start()) return std::nullopt;
  return run.run(writer, account);
}

}  // namespace v0seed
