// The hand-off between the reader threads of a run and its writing thread:
// the files listed ahead, in the list's order, each with the events its
// reader kept (file_events.h) until the writing thread plays them back.
//
// Locking rules, all of them:
// - One mutex guards the queue's state and every InputFile's events, walked
//   and held. An InputFile's TakenName part is written before the file is
//   queued and only read afterwards, by any thread, without the lock.
// - The list is asked by one reader at a time, in order, under a second
//   mutex, which is taken before the first and never while holding it; the
//   list's end is marked under both.
// - Nothing is walked, written, packed or said under either lock; an entry
//   (v0_cosmos) moves between threads only inside an event, under the lock,
//   and is used by one thread at a time.
// - Every change of the state goes through changed(), which bumps an atomic
//   count and wakes the sleepers of the side the change concerns: readers
//   wait on one condition variable (room for an entry or a file), the
//   writing thread on another (events, or a file listed).
// - A thread that must wait first spins for about 20 microseconds with the
//   lock released, watching the count, but only where every thread has a
//   processor of its own (spin): the other side usually hands it work within
//   that time, and a sleep and wake-up cost far more (on virtual machines
//   above all). Then it sleeps on its condition variable, counted as a
//   sleeper, so that a change wakes only a side that sleeps.
//
// Back-pressure keeps memory bounded: a reader reads another entry only while
// the unwritten ones are fewer than ahead_entries and hold fewer than
// ahead_samples samples in all; the file being written (the front) may always
// hold two (one being written, one read meanwhile), whatever their size, so it
// is never held back by later files; a file's unplayed events stop its reader
// at queued_events; and no more than max_files files are listed ahead.
#ifndef V0SEED_HANDOFF_QUEUE_H
#define V0SEED_HANDOFF_QUEUE_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "file_events.h"
#include "taken_name.h"
#include "v0seed/v0_cosmos.h"

namespace v0seed {

// One name the list gave (or its end), with what its walk met so far.
struct InputFile : TakenName {
  explicit InputFile(TakenName taken) : TakenName(std::move(taken)) {}
  // The names of the file's inputs (its members, when it is an archive),
  // which their entries borrow: written by the file's reader before the
  // input's events are handed over, never moved while the file lives.
  std::deque<std::string> input_names;
  // Under the queue's mutex:
  std::deque<FileEvent> events;  // not yet played back
  bool walked = false;           // no more events come
  int held = 0;                  // channel entries handed over, not yet written
};

class HandOffQueue {
 public:
  struct Limits {
    // Few entries ahead keep few records in memory: each fresh one costs a
    // page fault for every 4 KiB of its samples, more than the wait it saves.
    std::size_t ahead_samples = std::size_t{1} << 18;
    int ahead_entries = 16;
    std::size_t queued_events = 4096;
    int max_files = 9;
  };

  // spin: waits spin a while before they sleep.
  HandOffQueue(Limits limits, bool spin) : limits_(limits), spin_(spin) {}
  HandOffQueue(const HandOffQueue&) = delete;
  HandOffQueue& operator=(const HandOffQueue&) = delete;

  // --- Reader threads.
  // The next file to walk: waits for room for another file, then takes the
  // list's next name through take, in turn, and queues it. Null once the run
  // or the list has ended; the list's end is queued as a file not listed.
  InputFile* list_next(const std::function<TakenName()>& take);
  // Queues the batch's events after the file's earlier ones (the batch is
  // emptied); walked: the file's last.
  void hand_over(InputFile* file, std::vector<FileEvent>* batch, bool walked);
  // Waits until another entry of the file may be read: false once the run
  // has ended.
  bool wait_for_room(const InputFile* file);
  // A record written and given back, whose sample storage a reader reuses,
  // or null.
  std::unique_ptr<v0_cosmos> spare();
  bool ended() const { return ended_.load(std::memory_order_acquire); }

  // --- The writing thread.
  // Waits for the next file listed (the front) and returns it.
  InputFile* front();
  // Waits until the file has events or is walked, moves its events into
  // *events (emptied before) and returns whether the file is walked.
  bool take_events(InputFile* file, std::deque<FileEvent>* events);
  // A channel entry of the file written: its record goes back to the readers.
  void written(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples);
  // Waits until the file's reader is done with it, dropping its events.
  void drop(InputFile* file);
  // The front file played back: the next may now be written, and another listed.
  void pop_front();
  // The run ends (on the writing thread): every reader's wait returns, and
  // readers stop.
  void end();

 private:
  // Under mutex_: whether the file may have another entry read now.
  bool room_for_entry(const InputFile* file) const;
  // Under mutex_: an entry handed over and now done with.
  void release(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples);
  // Waits under lock until ready() holds, spinning first (see the top).
  template <typename Ready>
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int* sleepers,
            const Ready& ready);
  // Under mutex_: the state changed; wakes sleepers of cv.
  void changed(std::condition_variable& cv, int sleepers);

  const Limits limits_;
  const bool spin_;

  std::mutex list_mutex_;  // the list is asked by one reader at a time, in order
  std::mutex mutex_;
  std::atomic<unsigned> changes_{0};
  std::condition_variable more_;  // the writing thread: events, or a file listed
  std::condition_variable room_;  // readers: room for an entry or another file
  int writer_sleeps_ = 0;
  int readers_sleep_ = 0;
  std::deque<std::unique_ptr<InputFile>> files_;  // listed, not yet played back
  bool list_ended_ = false;
  std::atomic<bool> ended_{false};
  std::size_t held_samples_ = 0;  // of all unwritten entries
  int held_entries_ = 0;
  // Records written, to be read into again: sample storage is made once and
  // reused, not given back and faulted in anew for a later entry.
  std::vector<std::unique_ptr<v0_cosmos>> spares_;
};

}  // namespace v0seed

#endif  // V0SEED_HANDOFF_QUEUE_H
