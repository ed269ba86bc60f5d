// Tells the page, once, that its stored tasks were brought back from a start copy.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace norva {

class RestoreNotice {
 public:
  // `copy_ms`: when the restored copy was taken (epoch ms).
  void set(std::int64_t copy_ms) { restored_from_ = copy_ms; }
  // The answer of `take_restore_notice`: {"restoredFrom": ms} the first time after a restore,
  // null otherwise, so that the main window says it once however often it asks.
  nlohmann::json take();

 private:
  std::optional<std::int64_t> restored_from_;
};

}  // namespace norva
