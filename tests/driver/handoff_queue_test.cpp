// The hand-off queue between reader threads and the writing thread: its
// back-pressure (entries and samples held ahead, the file being written never
// held back by later ones, events queued, files listed ahead) and its
// wake-ups (a waiting side goes on once the other side changes what it waits
// for, and every reader returns once the run ends), with and without the
// spin before a sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "file_events.h"
#include "handoff_queue.h"
#include "taken_name.h"

namespace {

using v0seed::FileEvent;
using v0seed::HandOffQueue;
using v0seed::InputFile;
using v0seed::TakenName;
namespace file_event = v0seed::file_event;

// Long enough for a thread that does not wait to have finished.
constexpr auto kSettle = std::chrono::milliseconds(50);

// Runs call on a thread of its own; tells whether it has returned.
class OnThread {
 public:
  explicit OnThread(std::function<void()> call)
      : thread_([this, call = std::move(call)] {
          call();
          done_.store(true);
        }) {}
  ~OnThread() {
    if (thread_.joinable()) thread_.join();
  }
  OnThread(const OnThread&) = delete;
  OnThread& operator=(const OnThread&) = delete;

  // Whether it is still waiting after a while.
  bool waiting() const {
    std::this_thread::sleep_for(kSettle);
    return !done_.load();
  }
  // Waits for it to return.
  void join() { thread_.join(); }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TakenName named(const std::string& name) {
  TakenName t;
  t.name = name;
  return t;
}

std::function<TakenName()> names(std::deque<TakenName>* list) {
  return [list] {
    if (list->empty()) {
      TakenName end;
      end.listed = false;
      return end;
    }
    TakenName t = std::move(list->front());
    list->pop_front();
    return t;
  };
}

std::vector<FileEvent> channel(std::size_t samples) {
  std::vector<FileEvent> batch;
  file_event::Channel c;
  c.entry = std::make_unique<v0_cosmos>();
  c.samples = samples;
  batch.emplace_back(std::move(c));
  return batch;
}

// Lists the files a and b, a the front.
std::pair<InputFile*, InputFile*> list_a_and_b(HandOffQueue& queue) {
  std::deque<TakenName> list = {named("a"), named("b")};
  InputFile* a = queue.list_next(names(&list));
  InputFile* b = queue.list_next(names(&list));
  return {a, b};
}

// Hands one channel entry of the file over, as its reader does.
void give_channel(HandOffQueue& queue, InputFile* file, std::size_t samples, bool walked = false) {
  std::vector<FileEvent> batch = channel(samples);
  queue.hand_over(file, &batch, walked);
}

std::vector<FileEvent> said(const std::vector<std::string>& texts) {
  std::vector<FileEvent> batch;
  for (const std::string& t : texts) batch.emplace_back(file_event::Said{t});
  return batch;
}

// The events' texts and channels in order: "said:T", "channel:N".
std::vector<std::string> described(const std::deque<FileEvent>& events) {
  std::vector<std::string> out;
  for (const FileEvent& e : events) {
    if (const auto* s = std::get_if<file_event::Said>(&e)) out.push_back("said:" + s->text);
    if (const auto* c = std::get_if<file_event::Channel>(&e))
      out.push_back("channel:" + std::to_string(c->samples));
  }
  return out;
}

HandOffQueue::Limits limits(int entries, std::size_t samples, std::size_t events, int files) {
  HandOffQueue::Limits l;
  l.ahead_entries = entries;
  l.ahead_samples = samples;
  l.queued_events = events;
  l.max_files = files;
  return l;
}

class HandOffQueueTest : public ::testing::TestWithParam<bool> {
 protected:
  bool spin() const { return GetParam(); }
};

TEST_P(HandOffQueueTest, ALaterFileWaitsForRoomUntilAnEntryIsWritten) {
  HandOffQueue queue(limits(1, 1000, 100, 4), spin());
  InputFile* a = nullptr;
  InputFile* b = nullptr;
  std::tie(a, b) = list_a_and_b(queue);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(queue.front(), a);

  std::vector<FileEvent> batch = channel(10);
  queue.hand_over(b, &batch, false);
  EXPECT_TRUE(batch.empty()) << "the events are the queue's now";
  bool room = false;
  OnThread reader([&] { room = queue.wait_for_room(b); });
  EXPECT_TRUE(reader.waiting()) << "b holds the one entry allowed ahead";

  // The front file is not held back by b's entry: it may hold two.
  EXPECT_TRUE(queue.wait_for_room(a));
  give_channel(queue, a, 10);
  EXPECT_TRUE(queue.wait_for_room(a));
  give_channel(queue, a, 10);
  bool front_room = false;
  OnThread front([&] { front_room = queue.wait_for_room(a); });
  EXPECT_TRUE(front.waiting()) << "the front file holds two entries";

  std::deque<FileEvent> events;
  EXPECT_FALSE(queue.take_events(a, &events));
  ASSERT_EQ(events.size(), 2u);
  queue.written(a, std::move(std::get<file_event::Channel>(events[0]).entry), 10);
  front.join();
  EXPECT_TRUE(front_room);
  EXPECT_TRUE(reader.waiting()) << "b still waits: a still holds an entry";

  queue.written(a, std::move(std::get<file_event::Channel>(events[1]).entry), 10);
  EXPECT_TRUE(reader.waiting()) << "b's own entry is still held";
  // b's entry, written out of turn here, frees the room b waits for.
  queue.written(b, std::make_unique<v0_cosmos>(), 10);
  reader.join();
  EXPECT_TRUE(room);
  // The written records come back to be read into.
  EXPECT_NE(queue.spare(), nullptr);
  EXPECT_NE(queue.spare(), nullptr);
  EXPECT_NE(queue.spare(), nullptr);
  EXPECT_EQ(queue.spare(), nullptr);
}

TEST_P(HandOffQueueTest, SamplesHeldAheadAreBoundedToo) {
  HandOffQueue queue(limits(16, 100, 100, 4), spin());
  // b comes after the front file: it gets no room of its own.
  InputFile* const b = list_a_and_b(queue).second;
  give_channel(queue, b, 99);
  EXPECT_TRUE(queue.wait_for_room(b)) << "99 samples of 100";
  give_channel(queue, b, 1);
  OnThread reader([&] { queue.wait_for_room(b); });
  EXPECT_TRUE(reader.waiting()) << "100 samples held ahead";
  queue.written(b, std::make_unique<v0_cosmos>(), 1);
  reader.join();
}

TEST_P(HandOffQueueTest, QueuedEventsHoldTheReaderUntilTaken) {
  HandOffQueue queue(limits(16, 1000, 3, 4), spin());
  std::deque<TakenName> list = {named("a")};
  InputFile* a = queue.list_next(names(&list));
  std::vector<FileEvent> batch = said({"one", "two", "three"});
  queue.hand_over(a, &batch, false);
  OnThread reader([&] { queue.wait_for_room(a); });
  EXPECT_TRUE(reader.waiting()) << "three events unplayed";
  std::deque<FileEvent> events;
  EXPECT_FALSE(queue.take_events(a, &events));
  reader.join();
  EXPECT_EQ(described(events), (std::vector<std::string>{"said:one", "said:two", "said:three"}));
}

TEST_P(HandOffQueueTest, FilesListedAheadAreBounded) {
  HandOffQueue queue(limits(16, 1000, 100, 2), spin());
  std::deque<TakenName> list = {named("a"), named("b"), named("c")};
  InputFile* a = queue.list_next(names(&list));
  InputFile* b = queue.list_next(names(&list));
  ASSERT_NE(b, nullptr);
  InputFile* c = nullptr;
  OnThread reader([&] { c = queue.list_next(names(&list)); });
  EXPECT_TRUE(reader.waiting()) << "two files listed, none played back";
  EXPECT_EQ(list.size(), 1u) << "the list is not asked while there is no room";
  std::deque<FileEvent> events;
  std::vector<FileEvent> none;
  queue.hand_over(a, &none, true);
  EXPECT_TRUE(queue.take_events(a, &events));
  queue.pop_front();
  reader.join();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "c");
  EXPECT_EQ(queue.front(), b);
}

TEST_P(HandOffQueueTest, TheWritingThreadWakesForEventsAndFiles) {
  HandOffQueue queue(limits(16, 1000, 100, 4), spin());
  std::deque<TakenName> list = {named("a")};
  InputFile* front = nullptr;
  {
    OnThread writer([&] { front = queue.front(); });
    EXPECT_TRUE(writer.waiting()) << "no file listed yet";
    InputFile* a = queue.list_next(names(&list));
    writer.join();
    EXPECT_EQ(front, a);
  }
  std::deque<FileEvent> events;
  bool walked = true;
  OnThread writer([&] { walked = queue.take_events(front, &events); });
  EXPECT_TRUE(writer.waiting()) << "no events yet";
  std::vector<FileEvent> batch = said({"first"});
  queue.hand_over(front, &batch, false);
  writer.join();
  EXPECT_FALSE(walked);
  EXPECT_EQ(described(events), (std::vector<std::string>{"said:first"}));

  // The rest of the file comes in batches; taken in the order given.
  batch = said({"second"});
  queue.hand_over(front, &batch, false);
  give_channel(queue, front, 7, true);
  EXPECT_TRUE(queue.take_events(front, &events));
  EXPECT_EQ(described(events), (std::vector<std::string>{"said:second", "channel:7"}));
}

TEST_P(HandOffQueueTest, TheListsEndIsQueuedOnceAndEndsEveryReader) {
  HandOffQueue queue(limits(16, 1000, 100, 4), spin());
  std::deque<TakenName> list = {named("a")};
  int asked = 0;
  const auto take = [&] {
    ++asked;
    return names(&list)();
  };
  EXPECT_NE(queue.list_next(take), nullptr);
  EXPECT_EQ(queue.list_next(take), nullptr);
  EXPECT_EQ(queue.list_next(take), nullptr);
  EXPECT_EQ(asked, 2) << "the list is not asked past its end";
  queue.pop_front();
  const InputFile* end = queue.front();
  EXPECT_FALSE(end->listed);
  std::deque<FileEvent> events;
  EXPECT_TRUE(queue.take_events(queue.front(), &events)) << "the end has no events to wait for";
}

TEST_P(HandOffQueueTest, TheRunsEndWakesEveryWaitingReader) {
  HandOffQueue queue(limits(1, 1000, 100, 2), spin());
  std::deque<TakenName> list = {named("a"), named("b"), named("c")};
  queue.list_next(names(&list));
  InputFile* b = queue.list_next(names(&list));
  give_channel(queue, b, 1);
  bool room = true;
  InputFile* listed = b;
  OnThread for_room([&] { room = queue.wait_for_room(b); });
  OnThread for_file([&] { listed = queue.list_next(names(&list)); });
  EXPECT_TRUE(for_room.waiting());
  EXPECT_TRUE(for_file.waiting());
  EXPECT_FALSE(queue.ended());
  queue.end();
  for_room.join();
  for_file.join();
  EXPECT_TRUE(queue.ended());
  EXPECT_FALSE(room);
  EXPECT_EQ(listed, nullptr);
  EXPECT_FALSE(queue.wait_for_room(b)) << "nor does a later wait";
}

TEST_P(HandOffQueueTest, ADroppedFileIsWaitedForAndItsEntriesGiveRoomBack) {
  HandOffQueue queue(limits(1, 1000, 100, 4), spin());
  InputFile* a = nullptr;
  InputFile* b = nullptr;
  std::tie(a, b) = list_a_and_b(queue);
  give_channel(queue, a, 5);
  give_channel(queue, b, 5);
  OnThread later([&] { queue.wait_for_room(b); });
  EXPECT_TRUE(later.waiting());
  OnThread writer([&] { queue.drop(a); });
  EXPECT_TRUE(writer.waiting()) << "a's reader is not done with it";
  give_channel(queue, a, 5, true);
  writer.join();
  EXPECT_TRUE(later.waiting()) << "b's own entry still held";
  EXPECT_NE(queue.spare(), nullptr);
  EXPECT_NE(queue.spare(), nullptr);
  EXPECT_EQ(queue.spare(), nullptr) << "both of a's entries came back, b's is held";
  queue.pop_front();
  // b is the front now, which may hold two.
  later.join();
}

INSTANTIATE_TEST_SUITE_P(SpinOrSleep, HandOffQueueTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("spin") : std::string("sleep");
                         });

}  // namespace
