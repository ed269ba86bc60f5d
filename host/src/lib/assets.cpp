/*
 * Binds the table into a lookup that resolves each path on request.
 */
#include "lib/assets.h"

namespace norva {

shell::AssetLookup serve_from(shell::common::AssetTable table) {
  return [table](std::string_view path) { return shell::common::serve_asset(table, path); };
}

}  // namespace norva
