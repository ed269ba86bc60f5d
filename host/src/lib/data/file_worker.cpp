#include "lib/data/file_worker.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace norva {

FileWorker::~FileWorker() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    auto reads = std::stable_partition(queue_.begin(), queue_.end(),
                                       [](const Task& t) { return t.at_end == AtEnd::Finish; });
    std::move(reads, queue_.end(), std::back_inserter(dropped));
    queue_.erase(reads, queue_.end());
  }
  // What the dropped tasks hold (a page's reply) is let go here, on the ending thread, before
  // the wait for the task in hand.
  dropped.clear();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileWorker::post(std::function<void()> task, AtEnd at_end) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(task), at_end});
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_one();
}

std::size_t FileWorker::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void FileWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, and nothing left to finish
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task.run();
    // What the task holds goes before the next one starts.
    task = {};
    lock.lock();
  }
}

}  // namespace norva
