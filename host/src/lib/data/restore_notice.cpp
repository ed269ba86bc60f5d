/*
 * Hands out the restored copy's time once, emptying the field as it reads.
 */
#include "lib/data/restore_notice.h"

#include <utility>

namespace norva {

nlohmann::json RestoreNotice::take() {
  auto copy_ms = std::exchange(restored_from_, std::nullopt);
  if (!copy_ms) return nullptr;
  return {{"restoredFrom", *copy_ms}};
}

}  // namespace norva
