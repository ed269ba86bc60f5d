// Compiled with the GTK backend's include path by a test that expects it to fail: the port is
// found, the host's logic is not.
#include "lib/tray/tray_text.h"
#include "shell/shell.h"
