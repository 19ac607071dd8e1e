// The hand-off queue between reader threads and the writing thread; its
// locking rules are at the top of handoff_queue.h.
#include "handoff_queue.h"

#include <chrono>

namespace v0seed {

namespace {

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// Only this file instantiates it. Returns with the lock held and ready() true, so callers may use
// the state at once. ready() runs only under the lock; the spin itself watches nothing but the
// count.
template <typename Ready>
void HandOffQueue::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                        int* sleepers, const Ready& ready) {
  // About 20 microseconds of spinning, whatever the processor's speed.
  constexpr auto kSpin = std::chrono::microseconds(20);
  if (ready()) return;
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (spin_) {
    // Read before the lock is released: changed() runs under the same mutex, so a change made
    // after ready() failed gives a count other than seen and cannot be missed.
    const unsigned seen = changes_.load(std::memory_order_acquire);
    lock.unlock();
    bool moved = false;
    for (int i = 0; !moved; ++i) {
      spin_pause();
      moved = changes_.load(std::memory_order_acquire) != seen;
      // The clock is read on every 64th turn only (i = 63, 127, ...), as reading it costs more
      // than a look at the count.
      if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) break;
    }
    lock.lock();
    if (ready()) return;
    // A change that did not make ready() true, such as one meant for the other side, starts
    // another spin, but the deadline stays the first one.
    if (!moved || std::chrono::steady_clock::now() >= until) break;
  }
  // Raised under the lock, which cv.wait gives up only as it sleeps, so a later change sees this
  // sleeper and notifies it.
  ++*sleepers;
  cv.wait(lock, ready);
  --*sleepers;
}

void HandOffQueue::changed(std::condition_variable& cv, int sleepers) {
  changes_.fetch_add(1, std::memory_order_release);
  // All are woken, since the readers on one condition variable wait for different things: one for
  // a file, another for room in its own.
  if (sleepers > 0) cv.notify_all();
}

bool HandOffQueue::room_for_entry(const InputFile* file) const {
  if (file->events.size() >= limits_.queued_events) return false;
  // With 16 entries held, the default limit, a file further back must wait, while the front file
  // may still read one more if it holds 0 or 1.
  return (held_samples_ < limits_.ahead_samples && held_entries_ < limits_.ahead_entries) ||
         (files_.front().get() == file && file->held < 2);
}

InputFile* HandOffQueue::list_next(const std::function<TakenName()>& take) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wait(lock, room_, &readers_sleep_, [this] {
      return ended() || list_ended_ || static_cast<int>(files_.size()) < limits_.max_files;
    });
    if (ended() || list_ended_) return nullptr;
  }
  // The list is asked in turn; its messages (a list file that cannot be
  // read) go with the name that follows them, or with the list's end.
  std::lock_guard<std::mutex> in_turn(list_mutex_);
  // Another reader may have met the end while this one waited its turn. list_mutex_ alone is
  // enough for this read, because the flag is written under both locks.
  if (list_ended_) return nullptr;
  auto file = std::make_unique<InputFile>(take());
  InputFile* in_hand = file->listed ? file.get() : nullptr;
  // No reader walks the end marker, so it is queued as walked; otherwise take_events would wait on
  // it forever.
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

void HandOffQueue::hand_over(InputFile* file, std::vector<FileEvent>* batch, bool walked) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (FileEvent& e : *batch) {
    if (const auto* channel = std::get_if<file_event::Channel>(&e)) {
      ++file->held;
      ++held_entries_;
      // Counted before the event is moved from; release() must later subtract the same number, or
      // the unsigned total would wrap.
      held_samples_ += channel->samples;
    }
    file->events.push_back(std::move(e));
  }
  batch->clear();
  if (walked) file->walked = true;
  changed(more_, writer_sleeps_);
}

bool HandOffQueue::wait_for_room(const InputFile* file) {
  std::unique_lock<std::mutex> lock(mutex_);
  wait(lock, room_, &readers_sleep_, [&] { return ended() || room_for_entry(file); });
  return !ended();
}

std::unique_ptr<v0_cosmos> HandOffQueue::spare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spares_.empty()) return nullptr;
  std::unique_ptr<v0_cosmos> record = std::move(spares_.back());
  spares_.pop_back();
  return record;
}

InputFile* HandOffQueue::front() {
  std::unique_lock<std::mutex> lock(mutex_);
  wait(lock, more_, &writer_sleeps_, [this] { return !files_.empty(); });
  // The pointer stays good while readers list more files, as the deque holds owners and not the
  // files themselves; pop_front() ends it.
  return files_.front().get();
}

bool HandOffQueue::take_events(InputFile* file, std::deque<FileEvent>* events) {
  events->clear();
  std::unique_lock<std::mutex> lock(mutex_);
  wait(lock, more_, &writer_sleeps_, [file] { return !file->events.empty() || file->walked; });
  events->swap(file->events);
  // The file's reader may be waiting for its events to be taken.
  if (readers_sleep_ > 0) changed(room_, readers_sleep_);
  return file->walked;
}

void HandOffQueue::release(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples) {
  --file->held;
  --held_entries_;
  held_samples_ -= samples;
  // No more records are alive than entries may be held at once.
  spares_.push_back(std::move(entry));
}

void HandOffQueue::written(InputFile* file, std::unique_ptr<v0_cosmos> entry, std::size_t samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  release(file, std::move(entry), samples);
  changed(room_, readers_sleep_);
}

void HandOffQueue::drop(InputFile* file) {
  std::unique_lock<std::mutex> lock(mutex_);
  // One pass may not be enough: the reader may be waiting for room, and goes on to the file's end
  // only as its entries are released here.
  for (;;) {
    wait(lock, more_, &writer_sleeps_, [file] { return !file->events.empty() || file->walked; });
    std::deque<FileEvent> events;
    events.swap(file->events);
    for (FileEvent& e : events) {
      if (auto* channel = std::get_if<file_event::Channel>(&e)) {
        release(file, std::move(channel->entry), channel->samples);
      }
    }
    changed(room_, readers_sleep_);
    if (file->walked) return;
  }
}

void HandOffQueue::pop_front() {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.pop_front();
  changed(room_, readers_sleep_);
}

void HandOffQueue::end() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the mutex, so that no reader can test ended(), find it false and fall asleep after
  // the notification.
  ended_.store(true, std::memory_order_release);
  changed(room_, readers_sleep_);
}

}  // namespace v0seed
