// Reader threads walk input files ahead of the writing thread. A reader keeps
// what its walk meets (messages, entries passed over, channel entries, the
// end of a malformed or unreadable file) as events of its file, in order; the
// writing thread plays each file's events back in the list's order through
// the same FileConversion a serial run uses. Every file is written, every
// message said and every summary line written on that one thread, so the
// output is a serial run's whatever the timing; the readers only parse. An
// input that the run itself makes or replaces before its turn (an output
// name given as a later input) is read again then, as a serial run reads it.
//
// Memory stays bounded: a file may hold two channel entries that are not yet
// written (one being written, one waiting), later files together a few more,
// and no more files are listed ahead than the readers can keep busy. The
// file the writing thread waits on is never held back by later ones.
//
// While the writing thread waits for the next events of its file, it packs
// the records of the entry whose samples a reader is converting (a long
// one), as far as they have come: the entry is then written soon after it
// is read. Those records go with the entry's event; they are the bytes the
// writer would pack, and only one entry's are held at a time.
#include "parallel_run.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "convert_file.h"
#include "v0seed/message.h"
#include "v0seed/stream_codes.h"
#include "walk_file.h"

namespace v0seed {

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

namespace {

// Readers read entries ahead while the unwritten ones are fewer than
// kAheadEntries and hold fewer than kAheadSamples samples in all; the file
// being written may always hold two (one being written, one read meanwhile),
// whatever their size. Few entries ahead keep few records in memory: each
// fresh one costs a page fault for every 4 KiB of its samples, more than the
// wait it saves. A file's events not yet played back (the messages of
// entries passed over, say) are handed over in batches of kBatchEvents and
// held up to kQueuedEvents.
constexpr std::size_t kAheadSamples = std::size_t{1} << 18;
constexpr int kAheadEntries = 16;
constexpr std::size_t kBatchEvents = 256;
constexpr std::size_t kQueuedEvents = 4096;
// Files listed ahead of the one being written, beyond one per reader.
constexpr int kFilesAhead = 8;
// Input bytes from which reader threads are worth starting, unless
// V0SEED_JOBS_FROM gives another number.
constexpr std::uint64_t kThreadWorthy = std::uint64_t{2} << 20;
// Names taken from the list at most before the files they name are
// converted, while it is not yet known whether threads are worth it.
constexpr std::size_t kNamesAhead = 16;
// Entries of at least this many samples have their records packed by the
// writing thread while a reader converts their samples, when it has nothing
// else to do: the first entry of a long file is then written soon after it
// is read. Smaller entries are packed as they are written; packing them
// ahead would cost more in work memory than it saves.
constexpr std::size_t kPackAheadFrom = std::size_t{1} << 16;
// Nor are entries of more than this many samples (16 MiB of them): their
// records, held whole until written, would add as much memory again.
constexpr std::size_t kPackAheadUpTo = std::size_t{1} << 22;

// A name taken from the list, with the messages the list said while giving
// it (a list that cannot be read to its end), to be said before the file.
// listed false: the list's end.
struct TakenName {
  bool listed = true;
  std::string name;
  std::vector<std::string> said_before;
  // The file as it was when its name was taken: an earlier channel of the
  // run may make or replace a later input (an output name in the list),
  // which a serial run reads as written.
  bool found = false;
  struct stat seen {};

  // Bytes of the file, 0 for anything but a regular file.
  std::uint64_t size() const {
    return found && S_ISREG(seen.st_mode) ? static_cast<std::uint64_t>(seen.st_size) : 0;
  }
};

void keep_said(const char* text, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

// The list's next name, what the list says while giving it, kept, and the
// file as it is now.
TakenName take_name(FileList& list) {
  // The sink in place before comes back however the list's reading ends.
  struct KeptMessages {
    explicit KeptMessages(std::vector<std::string>* texts) {
      sink = message_sink(&context);
      set_message_sink(keep_said, texts);
    }
    ~KeptMessages() { set_message_sink(sink, context); }
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;
    MessageSink sink = nullptr;
    void* context = nullptr;
  };
  TakenName taken;
  const char* name = nullptr;
  {
    KeptMessages kept(&taken.said_before);
    name = list.getNextFile();
  }
  if (name == nullptr) {
    taken.listed = false;
  } else {
    taken.name = name;
    taken.found = ::stat(name, &taken.seen) == 0;
  }
  return taken;
}

// What a walk met, in its order.
struct Event {
  enum class Kind {
    message,
    input_begins,
    entry_begins,
    passed_over,
    malformed,
    unreadable,
    without_entries,
    channel,
    error
  };
  explicit Event(Kind k) : kind(k) {}
  Kind kind;
  std::string text;                     // message
  char* name = nullptr;                 // input_begins: the input's name, kept by its file
  int n = 0;                            // entry_begins; unreadable: the errno value
  StreamCodes codes;                    // passed_over
  bool without_samples = false;         // passed_over: for want of samples
  std::unique_ptr<v0_cosmos> entry;     // channel
  std::size_t samples = 0;              // channel: the entry's samples
  std::unique_ptr<RecordsAhead> ahead;  // channel: its records packed so far, or null
  std::exception_ptr error;             // error: what the walk threw, thrown again in turn
};

// An entry whose samples a reader is converting, with the records the
// writing thread packs of them meanwhile.
struct Coming {
  std::uint64_t id = 0;  // 0: none
  const v0_cosmos* entry = nullptr;
  std::unique_ptr<RecordsAhead> ahead;
};

// One name the list gave (or its end), with what its walk met so far. The
// members below are guarded by the run's mutex.
struct InputFile : TakenName {
  explicit InputFile(TakenName taken) : TakenName(std::move(taken)) {}
  // The names of the file's inputs (its members, when it is an archive),
  // which their entries borrow: written by the reader before the input's
  // events are handed over, never moved while the file lives.
  std::deque<std::string> input_names;
  std::deque<Event> events;
  bool walked = false;  // no more events come
  int held = 0;         // channel entries handed over, not yet written
  Coming coming;        // the entry its reader is converting, when published
};

// Thrown into a reader's walk when the run has ended: the walk stops there.
struct RunEnded {};

// A thread that finds nothing to do spins for a few microseconds before it
// sleeps: the other side usually hands it work within that time, and a
// sleep and wake-up cost far more than the spin (on virtual machines above
// all). The state is under one mutex; every change of it bumps changes_,
// which a spinning thread watches without the lock.
class ParallelRun {
 public:
  // taken: names already taken from the list, walked before the list's next
  // (each taken out as its turn comes).
  // pack_ahead: the writer takes records packed ahead.
  ParallelRun(FileList& list, std::deque<TakenName>& taken, int readers, bool pack_ahead)
      : list_(list),
        taken_(taken),
        readers_(readers),
        max_files_(kFilesAhead + readers),
        spin_(readers + 1 <= available_cores()),
        pack_ahead_(pack_ahead) {}
  ~ParallelRun() { stop(); }
  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;

  // Starts the readers; false when not even one thread could be made.
  bool start();
  int run(ChannelWriter& writer, RunAccount& account);

 private:
  class Reader;
  void read_files();
  InputFile* next_input();
  void hand_over(InputFile* file, std::vector<Event>* batch, bool walked);
  void wait_for_room(InputFile* file);
  std::unique_ptr<v0_cosmos> spare();
  void written(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples);
  // Under mutex_: an entry of the file handed over and now done with; its
  // record goes back to the readers.
  void release(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples);
  // The front file played back: the next may now be the one written, which
  // nothing holds back, and another may be listed.
  void done_with_front();
  void stop();
  // Whether the input is still the file its reader found (or still missing).
  static bool as_found(const InputFile& file);
  // Waits until the file's reader is done with it, dropping its events.
  void drop(InputFile* file);

  // A reader's entry whose samples begin to come in: published for the
  // writing thread to pack its records meanwhile; its id, or 0.
  std::uint64_t publish(InputFile* file, const char* input_name, v0_cosmos& entry);
  // The published entry is left (passed over, malformed, the file's end):
  // it is taken from the writing thread, which packs no more of it, and
  // once that thread is not reading its samples they may be written over.
  void withdraw(InputFile* file, std::uint64_t id);
  // Waits under lock for the events of the file the writing thread plays,
  // packing meanwhile the records of the entry whose samples come in.
  void wait_for_events(std::unique_lock<std::mutex>& lock, InputFile* file);

  // Under mutex_: whether the file may have another entry read now.
  bool room_for_entry(const InputFile* file) const;
  // Under mutex_: whether the writing thread has events to play.
  bool writer_may_go() const;
  // Waits under lock until ready() holds: spins a while with the lock
  // released, then sleeps on cv, counted in *sleepers meanwhile.
  template <typename Ready>
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int* sleepers,
            const Ready& ready);
  // Under mutex_: the state changed; wakes sleepers of cv.
  void changed(std::condition_variable& cv, int sleepers);

  FileList& list_;
  std::deque<TakenName>& taken_;  // under list_mutex_
  const int readers_;
  const int max_files_;  // files listed ahead and not yet played back
  // Whether a thread spins before it sleeps: only while every thread has a
  // processor of its own, where a spin takes no time from the others.
  const bool spin_;
  const bool pack_ahead_;
  std::vector<std::thread> threads_;

  std::mutex list_mutex_;  // the list is read by one reader at a time, in order
  std::mutex mutex_;
  std::atomic<unsigned> changes_{0};
  std::condition_variable more_;  // the writing thread
  std::condition_variable room_;  // readers: room for an entry or another file
  int writer_sleeps_ = 0;
  int readers_sleep_ = 0;
  std::deque<std::unique_ptr<InputFile>> files_;  // listed, not yet played back
  bool list_ended_ = false;
  std::atomic<bool> ended_{false};
  std::size_t held_samples_ = 0;  // of all unwritten entries
  int held_entries_ = 0;
  // Records written, to be read into again, with the samples they last held.
  std::vector<std::pair<std::unique_ptr<v0_cosmos>, std::size_t>> spares_;
  std::uint64_t last_coming_ = 0;  // the id given last
  std::uint64_t packing_ = 0;      // the id whose samples the writer reads now, unlocked
  int withdrawing_ = 0;            // readers waiting in withdraw
};

// A reader thread's walk of one file: the messages said on the thread and
// what the walk tells are kept as events, handed over with each channel
// entry and at the end of the file.
class ParallelRun::Reader : public WalkObserver {
 public:
  explicit Reader(ParallelRun& run) : run_(run) { set_message_sink(hear, this); }
  ~Reader() override { set_message_sink(nullptr, nullptr); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Walks the next file of the list; false when the list has ended.
  bool walk_next() {
    file_ = run_.next_input();
    if (file_ == nullptr) return false;
    try {
      for_each_input(file_->name.c_str(), [this](Input& input) {
        file_->input_names.push_back(input.name);
        name_ = &file_->input_names.back()[0];
        Event begins(Event::Kind::input_begins);
        begins.name = name_;
        batch_.push_back(std::move(begins));
        return walk_input(
            name_, input,
            [this](std::unique_ptr<v0_cosmos> entry, char*) {
              Event e(Event::Kind::channel);
              e.samples = static_cast<std::size_t>(entry->getNumSamples());
              // The entry in hand is the published one, if any: it goes with
              // its records (hand_over).
              coming_ = 0;
              e.entry = std::move(entry);
              batch_.push_back(std::move(e));
              run_.hand_over(file_, &batch_, false);
              return run_.ended_ ? 1 : 0;
            },
            this, [this] { return run_.spare(); });
      });
    } catch (const RunEnded&) {
      leave_coming();
      return false;
    } catch (...) {
      leave_coming();
      Event e(Event::Kind::error);
      e.error = std::current_exception();
      batch_.push_back(std::move(e));
      run_.hand_over(file_, &batch_, true);
      return false;
    }
    leave_coming();
    run_.hand_over(file_, &batch_, true);
    return true;
  }

  bool watches_samples() const override { return run_.pack_ahead_; }
  void samples_coming(v0_cosmos& entry) override { coming_ = run_.publish(file_, name_, entry); }

  void entry_begins(int n) override {
    leave_coming();
    Event e(Event::Kind::entry_begins);
    e.n = n;
    batch_.push_back(std::move(e));
    // Before the next entry is read into memory. The events since the last
    // channel entry stay in the batch, up to a size: the writing thread needs
    // none of them to write the entries it has.
    if (batch_.size() >= kBatchEvents) run_.hand_over(file_, &batch_, false);
    run_.wait_for_room(file_);
  }
  void entry_passed_over(v0_cosmos* entry) override {
    leave_coming();
    Event e(Event::Kind::passed_over);
    e.codes = entry_codes(entry);
    e.without_samples = passed_over_without_samples(entry);
    batch_.push_back(std::move(e));
  }
  void entry_malformed() override {
    leave_coming();
    batch_.emplace_back(Event::Kind::malformed);
  }
  void file_unreadable(int error) override {
    leave_coming();
    Event e(Event::Kind::unreadable);
    e.n = error;
    batch_.push_back(std::move(e));
  }
  void file_without_entries() override {
    leave_coming();
    batch_.emplace_back(Event::Kind::without_entries);
  }

 private:
  // The published entry, if any, is not handed over: withdrawn before its
  // samples are written over or the file is done with.
  void leave_coming() {
    if (coming_ != 0) run_.withdraw(file_, coming_);
    coming_ = 0;
  }

  static void hear(const char* text, void* context) {
    Event e(Event::Kind::message);
    e.text = text;
    static_cast<Reader*>(context)->batch_.push_back(std::move(e));
  }

  ParallelRun& run_;
  InputFile* file_ = nullptr;
  char* name_ = nullptr;      // the input being walked
  std::vector<Event> batch_;  // events not yet handed over
  std::uint64_t coming_ = 0;  // the id of the entry in hand when published, or 0
};

bool ParallelRun::start() {
  // The readers take no signals: a signal that ends the run is handled on
  // the writing thread, which owns every file being written.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  for (int i = 0; i < readers_; ++i) {
    try {
      threads_.emplace_back([this] { read_files(); });
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return !threads_.empty();
}

void ParallelRun::read_files() {
  Reader reader(*this);
  while (reader.walk_next()) {
  }
}

bool ParallelRun::room_for_entry(const InputFile* file) const {
  if (file->events.size() >= kQueuedEvents) return false;
  return (held_samples_ < kAheadSamples && held_entries_ < kAheadEntries) ||
         (files_.front().get() == file && file->held < 2);
}

bool ParallelRun::writer_may_go() const {
  if (files_.empty()) return false;
  const InputFile& front = *files_.front();
  return !front.events.empty() || front.walked;
}

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <typename Ready>
void ParallelRun::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       int* sleepers, const Ready& ready) {
  // About 20 microseconds of spinning, whatever the processor's speed.
  constexpr auto kSpin = std::chrono::microseconds(20);
  if (ready()) return;
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (spin_) {
    const unsigned seen = changes_.load(std::memory_order_acquire);
    lock.unlock();
    bool moved = false;
    for (int i = 0; !moved; ++i) {
      spin_pause();
      moved = changes_.load(std::memory_order_acquire) != seen;
      if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) break;
    }
    lock.lock();
    if (ready()) return;
    if (!moved || std::chrono::steady_clock::now() >= until) break;
  }
  ++*sleepers;
  cv.wait(lock, ready);
  --*sleepers;
}

void ParallelRun::changed(std::condition_variable& cv, int sleepers) {
  changes_.fetch_add(1, std::memory_order_release);
  if (sleepers > 0) cv.notify_all();
}

InputFile* ParallelRun::next_input() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wait(lock, room_, &readers_sleep_,
         [this] { return ended_ || list_ended_ || static_cast<int>(files_.size()) < max_files_; });
    if (ended_ || list_ended_) return nullptr;
  }
  // The list is asked in turn (list_ended_ changes only under both locks);
  // its messages (a list file that cannot be read) are said before the file
  // that follows them, or at the end of the run.
  std::lock_guard<std::mutex> in_turn(list_mutex_);
  if (list_ended_) return nullptr;
  std::unique_ptr<InputFile> file;
  if (!taken_.empty()) {
    file = std::make_unique<InputFile>(std::move(taken_.front()));
    taken_.pop_front();
  } else {
    file = std::make_unique<InputFile>(take_name(list_));
  }
  InputFile* in_hand = file->listed ? file.get() : nullptr;
  if (!file->listed) file->walked = true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file->listed) {
    list_ended_ = true;
    changed(room_, readers_sleep_);
  }
  files_.push_back(std::move(file));
  changed(more_, writer_sleeps_);
  return in_hand;
}

void ParallelRun::hand_over(InputFile* file, std::vector<Event>* batch, bool walked) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Event& e : *batch) {
    if (e.kind == Event::Kind::channel) {
      ++file->held;
      ++held_entries_;
      held_samples_ += e.samples;
      // Its records packed so far go with it; the writing thread, which may
      // be packing more of them, owns both.
      if (file->coming.id != 0 && file->coming.entry == e.entry.get()) {
        e.ahead = std::move(file->coming.ahead);
        file->coming = Coming{};
      }
    }
    file->events.push_back(std::move(e));
  }
  batch->clear();
  if (walked) file->walked = true;
  changed(more_, writer_sleeps_);
}

std::uint64_t ParallelRun::publish(InputFile* file, const char* input_name, v0_cosmos& entry) {
  const std::size_t total = static_cast<std::size_t>(entry.getNumSamples());
  if (total < kPackAheadFrom || total > kPackAheadUpTo) return 0;
  std::unique_ptr<RecordsAhead> ahead;
  try {
    ahead = RecordsAhead::start(&entry, input_name);
  } catch (const std::bad_alloc&) {
    // Packed in turn instead.
  }
  if (!ahead) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  file->coming.id = ++last_coming_;
  file->coming.entry = &entry;
  file->coming.ahead = std::move(ahead);
  changed(more_, writer_sleeps_);
  return file->coming.id;
}

void ParallelRun::withdraw(InputFile* file, std::uint64_t id) {
  // Destroyed once the lock is released, after the writing thread has let
  // go of it.
  std::unique_ptr<RecordsAhead> dropped;
  std::unique_lock<std::mutex> lock(mutex_);
  if (file->coming.id != id) return;
  // Taken from the writing thread first, so that it starts on the entry no
  // more (the rest of its samples may never come), and woken should it be
  // waiting for them; then waited for until it is done with what it began.
  dropped = std::move(file->coming.ahead);
  file->coming = Coming{};
  changed(more_, writer_sleeps_);
  ++withdrawing_;
  wait(lock, room_, &readers_sleep_, [&] { return packing_ != id; });
  --withdrawing_;
}

void ParallelRun::wait_for_events(std::unique_lock<std::mutex>& lock, InputFile* file) {
  // How far the samples have come is looked at again after a short spin
  // where every thread has a processor of its own, else after a sleep of
  // about 100 microseconds (a reader may need the processor meanwhile).
  constexpr auto kSpinLook = std::chrono::microseconds(10);
  constexpr auto kSleepLook = std::chrono::microseconds(100);
  while (file->events.empty() && !file->walked) {
    Coming& coming = file->coming;
    if (coming.id == 0 || coming.ahead->finished()) {
      const std::uint64_t seen = coming.id;
      wait(lock, more_, &writer_sleeps_,
           [&] { return !file->events.empty() || file->walked || file->coming.id != seen; });
      continue;
    }
    // The entry and its records are used with the lock released: a reader
    // that leaves the entry meanwhile waits (withdraw) until packing_ is
    // reset; one that hands it over passes them on in its event, alive.
    const std::uint64_t id = coming.id;
    const v0_cosmos* entry = coming.entry;
    RecordsAhead* ahead = coming.ahead.get();
    packing_ = id;
    lock.unlock();
    const std::size_t there = entry->samplesConverted();
    if (there == ahead->samples_given()) {
      // Nothing new yet: a look again soon, or the events. The entry is
      // not used while the writing thread sleeps.
      if (spin_) {
        const auto until = std::chrono::steady_clock::now() + kSpinLook;
        while (entry->samplesConverted() == there && std::chrono::steady_clock::now() < until) {
          for (int i = 0; i < 64; ++i) spin_pause();
        }
      }
      const bool moved = entry->samplesConverted() != there;
      lock.lock();
      packing_ = 0;
      if (withdrawing_ > 0) changed(room_, readers_sleep_);
      if (!moved && file->events.empty() && !file->walked && file->coming.id == id) {
        ++writer_sleeps_;
        more_.wait_for(lock, kSleepLook);
        --writer_sleeps_;
      }
      continue;
    }
    // Handed over meanwhile, the records go on in the event, packed on in
    // turn.
    ahead->advance(there);
    lock.lock();
    packing_ = 0;
    if (withdrawing_ > 0) changed(room_, readers_sleep_);
  }
}

void ParallelRun::wait_for_room(InputFile* file) {
  std::unique_lock<std::mutex> lock(mutex_);
  wait(lock, room_, &readers_sleep_, [&] { return ended_ || room_for_entry(file); });
  if (ended_) throw RunEnded();
}

std::unique_ptr<v0_cosmos> ParallelRun::spare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spares_.empty()) return nullptr;
  std::unique_ptr<v0_cosmos> record = std::move(spares_.back().first);
  spares_.pop_back();
  return record;
}

void ParallelRun::release(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples) {
  --file->held;
  --held_entries_;
  held_samples_ -= samples;
  // Records come back to be read into again: sample storage is made once and
  // reused, not given back and faulted in anew for a later entry. No more
  // records are alive than entries may be held at once.
  spares_.emplace_back(std::move(entry), samples);
}

void ParallelRun::written(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  release(file, std::move(entry), samples);
  changed(room_, readers_sleep_);
}

void ParallelRun::done_with_front() {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.pop_front();
  changed(room_, readers_sleep_);
}

void ParallelRun::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed(room_, readers_sleep_);
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool ParallelRun::as_found(const InputFile& file) {
  struct stat now {};
  const bool found = ::stat(file.name.c_str(), &now) == 0;
  if (found != file.found) return false;
  if (!found) return true;
  const struct stat& then = file.seen;
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
         same_time(now.st_mtim, then.st_mtim) && same_time(now.st_ctim, then.st_ctim);
}

void ParallelRun::drop(InputFile* file) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wait(lock, more_, &writer_sleeps_, [this] { return writer_may_go(); });
    std::deque<Event> events;
    events.swap(file->events);
    for (Event& e : events) {
      if (e.kind == Event::Kind::channel) release(file, std::move(e.entry), e.samples);
    }
    changed(room_, readers_sleep_);
    if (file->walked) return;
  }
}

int ParallelRun::run(ChannelWriter& writer, RunAccount& account) {
  for (;;) {
    InputFile* file = nullptr;
    {
      // The next file, as soon as it is listed: its events are waited for
      // below, while its first entry's records may be packed.
      std::unique_lock<std::mutex> lock(mutex_);
      wait(lock, more_, &writer_sleeps_, [this] { return !files_.empty(); });
      file = files_.front().get();
    }
    for (const std::string& text : file->said_before) message("%s", text.c_str());
    if (!file->listed) return 0;
    if (!as_found(*file)) {
      // Changed by this run's writing since its reader looked: what the
      // reader made of it is dropped, and the file is converted here, now,
      // as a serial run reads it.
      drop(file);
      const int status = convert_file(&file->name[0], writer, account);
      if (status != 0) return status;
      if (account.must_end()) return 1;
      done_with_front();
      continue;
    }

    // One conversion for each input of the file (each member of an
    // archive), made as its first event is played.
    const ListedFile listed(file->name.c_str(), account.progress);
    std::unique_ptr<FileConversion> conversion;
    const char* input_name = nullptr;
    std::deque<Event> events;
    for (;;) {
      bool walked = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wait_for_events(lock, file);
        events.swap(file->events);
        walked = file->walked;
        if (readers_sleep_ > 0) changed(room_, readers_sleep_);
      }
      for (Event& e : events) {
        switch (e.kind) {
          case Event::Kind::message:
            message("%s", e.text.c_str());
            break;
          case Event::Kind::input_begins:
            conversion.reset();
            conversion = std::make_unique<FileConversion>(e.name, writer, account);
            input_name = e.name;
            break;
          case Event::Kind::entry_begins:
            conversion->entry_begins(e.n);
            break;
          case Event::Kind::passed_over:
            conversion->passed_over(e.codes, e.without_samples);
            break;
          case Event::Kind::malformed:
            conversion->entry_malformed();
            break;
          case Event::Kind::unreadable:
            conversion->file_unreadable(e.n);
            break;
          case Event::Kind::without_entries:
            conversion->file_without_entries();
            break;
          case Event::Kind::channel: {
            // Records packed ahead are packed on to the last sample, all
            // of which are in place now. Where none were packed ahead, the
            // writer packs them a batch at a time as it writes them.
            if (e.ahead && (e.ahead->size() == 0 || !e.ahead->advance(e.samples))) {
              e.ahead.reset();
            }
            const int status = conversion->channel(e.entry.get(), e.ahead.get());
            e.ahead.reset();
            written(file, std::move(e.entry), e.samples);
            if (status != 0) {
              // As the walk on one thread ends or goes on (walk_file).
              if (!conversion->keeps_going()) report_quitting(input_name);
              conversion->channel_failed();
              if (!conversion->keeps_going()) return status;
            }
            break;
          }
          case Event::Kind::error:
            std::rethrow_exception(e.error);
        }
        if (conversion && conversion->run_ends()) return 1;
      }
      events.clear();
      if (walked) break;
    }
    done_with_front();
  }
}

int convert_serially(FileList& list, ChannelWriter& writer, RunAccount& account) {
  while (char* file_name = list.getNextFile()) {
    const int status = convert_file(file_name, writer, account);
    if (status != 0) return status;
    if (account.must_end()) return 1;
  }
  return 0;
}

std::uint64_t threads_from() {
  const char* text = std::getenv("V0SEED_JOBS_FROM");
  std::uint64_t n = 0;
  if (text == nullptr || !whole_number(text, UINT64_MAX, &n)) return kThreadWorthy;
  return n;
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

bool whole_number(const char* text, std::uint64_t max, std::uint64_t* value) {
  if (*text == '\0') return false;
  std::uint64_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (n > (max - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

int convert_files(FileList& list, ChannelWriter& writer, RunAccount& account, int jobs) {
  if (jobs <= 1) return convert_serially(list, writer, account);
  // Threads pay only for work that outlasts starting them (a thread, its
  // memory, each page faulted in). Names are taken from the list ahead, a
  // few at a time, until their files come to threads_from() bytes: the
  // readers then start with the first of them. Files taken while the inputs
  // are still below it are converted here, one after another. A run on one
  // small file, as a process per file does it, starts none; a run over many
  // files starts them with its first.
  const std::uint64_t from = threads_from();
  std::uint64_t seen = 0;
  std::deque<TakenName> taken;
  for (;;) {
    while (taken.size() < kNamesAhead && (taken.empty() || (taken.back().listed && seen < from))) {
      taken.push_back(take_name(list));
      seen += taken.back().size();
    }
    if (seen >= from && taken.front().listed) {
      ParallelRun run(list, taken, jobs - 1, writer.takes_records_ahead());
      if (run.start()) return run.run(writer, account);
    }
    // Below the threshold, or no thread could be made: converted here.
    const bool list_ended = !taken.back().listed;
    const int status = convert_taken(taken, writer, account);
    if (status != 0 || list_ended) return status;
    if (seen >= from) return convert_serially(list, writer, account);
  }
}

}  // namespace v0seed
