#include "lib/data/file_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace norva {
namespace {

using AtEnd = FileWorker::AtEnd;

// What the tasks did, in order, from whichever thread.
struct Log {
  void add(std::string what) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(what));
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return entries;
  }
  std::mutex mutex;
  std::vector<std::string> entries;
};

TEST(FileWorker, RunsTasksOneAtATimeInTheOrderPostedOffTheCallersThread) {
  Log log;
  std::promise<void> all_done;
  const auto caller = std::this_thread::get_id();
  {
    FileWorker worker;
    for (int i = 0; i < 50; ++i) {
      worker.post(
          [&, i] {
            EXPECT_NE(std::this_thread::get_id(), caller);
            log.add("start " + std::to_string(i));
            log.add("end " + std::to_string(i));
            if (i == 49) all_done.set_value();
          },
          i % 2 ? AtEnd::Drop : AtEnd::Finish);
    }
    all_done.get_future().wait();
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i) {
    expected.push_back("start " + std::to_string(i));
    expected.push_back("end " + std::to_string(i));
  }
  EXPECT_EQ(log.taken(), expected);
}

// The program ends while a listing and two writes wait behind the task in hand: the writes are
// done, the listing nobody will see is not, and what it held is let go.
TEST(FileWorker, AtItsEndFinishesTheWritesStillWaitingAndDropsTheReads) {
  Log log;
  std::promise<void> started, release;
  auto holder = std::make_shared<int>(0);
  auto worker = std::make_unique<FileWorker>();
  worker->post(
      [&] {
        started.set_value();
        release.get_future().wait();
        log.add("in hand");
      },
      AtEnd::Drop);
  started.get_future().wait();
  worker->post([&] { log.add("write 1"); }, AtEnd::Finish);
  worker->post([&, holder] { log.add("list"); }, AtEnd::Drop);
  worker->post([&] { log.add("write 2"); }, AtEnd::Finish);
  ASSERT_EQ(worker->waiting(), 3u);

  std::thread ending([&] { worker.reset(); });
  // The end takes the reads out before it waits for the task in hand.
  while (holder.use_count() > 1) std::this_thread::yield();
  release.set_value();
  ending.join();
  EXPECT_EQ(log.taken(), (std::vector<std::string>{"in hand", "write 1", "write 2"}));
}

}  // namespace
}  // namespace norva
