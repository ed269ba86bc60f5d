// A backend header that would reach the host's logic by a path relative to itself, which no
// include path stops: the include check refuses it (its test runs the check on this folder).
#pragma once

#include "../../lib/tray_text.h"
#include "shell/shell.h"
