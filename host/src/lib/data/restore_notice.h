// What the page learns of this start's copy of its storage: once, that its stored tasks were
// brought back from a copy; and whether the list it reads now is kept in one.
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

  void set_kept(bool kept) { kept_ = kept; }
  // The answer of `get_start_copy`: {"kept": bool}. Only when true may the page write over
  // stored text it cannot read without a copy of its own.
  nlohmann::json kept() const { return {{"kept", kept_}}; }

 private:
  std::optional<std::int64_t> restored_from_;
  bool kept_ = false;
};

}  // namespace norva
