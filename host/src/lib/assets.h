// The page's files carried in the executable: the table generated from dist/ at build time
// (tools/embed_assets.cpp), served through the shell's asset lookup.
#pragma once

#include "shell/common/assets.h"
#include "shell/shell.h"

namespace norva {

extern const shell::common::AssetTable embedded_assets;

// Serves `table` under the page origin (see shell::common::serve_asset).
shell::AssetLookup serve_from(shell::common::AssetTable table);

}  // namespace norva
