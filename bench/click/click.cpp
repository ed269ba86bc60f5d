// The benchmark's pointer: started once, it clicks the moment a line asks for it, so a timed
// click costs no process start (starting xdotool takes 100 ms or more on a busy machine).
// Reads lines on stdin and answers each with "ok" once the X server has handled it:
//   move X Y   puts the pointer at X, Y of the screen
//   click      presses and releases the left button where the pointer is
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::cerr << "norva-click: cannot open the display\n";
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::cerr << "norva-click: the X server has no XTEST\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
      int x = 0, y = 0;
      if (!(words >> x >> y)) {
        std::cout << "error: move takes X Y" << std::endl;
        continue;
      }
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    } else if (command == "click") {
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
    } else {
      std::cout << "error: unknown command " << command << std::endl;
      continue;
    }
    XSync(display, False);
    std::cout << "ok" << std::endl;
  }
  XCloseDisplay(display);
  return 0;
}
