#!/usr/bin/python3
"""A stand-in screen saver on the session bus: owns org.freedesktop.ScreenSaver and, on lines
read from stdin, sends its ActiveChanged signal. Prints one line per event on stdout:
  ready                        the name is owned
  active <true|false> <path> <epoch ms>   ActiveChanged was sent from <path>
Input lines: "active <true|false>" (at the service's path, /org/freedesktop/ScreenSaver) and
"active <true|false> <path>" (at another path). Ends on SIGTERM or when its stdin closes."""

import signal
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"
XML = """<node>
<interface name="org.freedesktop.ScreenSaver">
  <method name="GetActive"><arg type="b" direction="out"/></method>
  <signal name="ActiveChanged"><arg type="b"/></signal>
</interface>
</node>"""

loop = GLib.MainLoop()
bus = None
state = {"active": False}


def say(line):
    print(line, flush=True)


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "GetActive":
        invocation.return_value(GLib.Variant("(b)", (state["active"],)))


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if len(words) in (2, 3) and words[0] == "active" and words[1] in ("true", "false"):
        active = words[1] == "true"
        path = words[2] if len(words) == 3 else PATH
        if path == PATH:
            state["active"] = active
        bus.emit_signal(None, path, NAME, "ActiveChanged", GLib.Variant("(b)", (active,)))
        bus.flush_sync(None)
        say("active %s %s %d" % (words[1], path, int(time.time() * 1000)))
    return True


def main():
    global bus
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object(PATH, node.interfaces[0], on_call, None, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: say("ready"), lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.HUP | GLib.IOCondition.IN, on_input)
    loop.run()


if __name__ == "__main__":
    main()
