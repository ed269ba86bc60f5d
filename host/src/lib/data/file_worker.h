// One thread for the file commands' reading, writing and flushing, so the main loop (tray
// clicks, both pages' commands, the title) never waits on a disk. Tasks run one at a time in the
// order they were posted: two writes to the backups folder never race on a copy's name, and a
// write the page asked for first reaches the disk first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace norva {

class FileWorker {
 public:
  // What becomes of a task still waiting when the worker ends: a write is finished, since the
  // page may have been told nothing yet but the user asked for it; a read nobody will see is
  // dropped, so a long listing does not hold the program's end.
  enum class AtEnd { Finish, Drop };

  FileWorker() = default;
  // Drops the reads still waiting (on this thread), finishes the task in hand and the writes
  // still waiting, and joins the thread.
  ~FileWorker();
  FileWorker(const FileWorker&) = delete;
  FileWorker& operator=(const FileWorker&) = delete;

  // Runs `task` on the worker's thread after the tasks posted before it. The thread starts
  // with the first task.
  void post(std::function<void()> task, AtEnd at_end);

  // Tasks posted and not yet started.
  std::size_t waiting() const;

 private:
  struct Task {
    std::function<void()> run;
    AtEnd at_end;
  };
  void loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace norva
