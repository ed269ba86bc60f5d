#!/usr/bin/python3
"""A stand-in logind on the bus DBUS_SYSTEM_BUS_ADDRESS names: owns org.freedesktop.login1,
hands out sleep inhibitors, knows one session, and on lines read from stdin plays a suspend
or a screen lock. Prints one line per event on stdout:
  ready                        the name is owned
  inhibited <who> <mode>       an inhibitor was handed out
  released                     the last inhibitor handed out was closed
  sleeping <epoch ms>          PrepareForSleep(true) was sent
  awake <epoch ms>             PrepareForSleep(false) was sent
  locked <epoch ms> / unlocked <epoch ms>
Input lines: "sleep <seconds>" (true, then waits for the inhibitor's release, at most 5 s as
logind does, then the seconds, then false) and "lock <seconds>" (Lock, the seconds, Unlock).
Ends on SIGTERM or when its stdin closes."""

import os
import signal
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.login1"
PATH = "/org/freedesktop/login1"
SESSION_PATH = "/org/freedesktop/login1/session/_31"
XML = """<node>
<interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit">
    <arg name="what" type="s" direction="in"/><arg name="who" type="s" direction="in"/>
    <arg name="why" type="s" direction="in"/><arg name="mode" type="s" direction="in"/>
    <arg name="fd" type="h" direction="out"/>
  </method>
  <method name="GetSession">
    <arg name="id" type="s" direction="in"/><arg name="path" type="o" direction="out"/>
  </method>
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface>
<interface name="org.freedesktop.login1.Session">
  <signal name="Lock"/>
  <signal name="Unlock"/>
  <property name="LockedHint" type="b" access="read"/>
</interface>
</node>"""

loop = GLib.MainLoop()
bus = None
inhibitor = {"read_end": None, "released": None}


def say(line):
    print(line, flush=True)


def now_ms():
    return int(time.time() * 1000)


def on_released(fd, condition):
    os.close(fd)
    inhibitor["read_end"] = None
    say("released")
    if inhibitor["released"]:
        callback, inhibitor["released"] = inhibitor["released"], None
        callback()
    return False


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "Inhibit":
        what, who, why, mode = params.unpack()
        read_end, write_end = os.pipe()
        if inhibitor["read_end"] is not None:
            os.close(inhibitor["read_end"])
        inhibitor["read_end"] = read_end
        GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, read_end, GLib.IOCondition.HUP, on_released)
        fds = Gio.UnixFDList.new_from_array([write_end])
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)
        say("inhibited %s %s" % (who, mode))
    elif method == "GetSession":
        invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))


def on_get(conn, sender, path, iface, prop):
    return GLib.Variant("b", False)


def emit(path, iface, name, params=None):
    bus.emit_signal(None, path, iface, name, params)


def play_sleep(seconds):
    def wake():
        emit(PATH, "org.freedesktop.login1.Manager", "PrepareForSleep", GLib.Variant("(b)", (False,)))
        say("awake %d" % now_ms())
        return False

    def asleep():
        GLib.timeout_add(int(seconds * 1000), wake)

    emit(PATH, "org.freedesktop.login1.Manager", "PrepareForSleep", GLib.Variant("(b)", (True,)))
    say("sleeping %d" % now_ms())
    if inhibitor["read_end"] is None:
        asleep()
        return
    # As logind: wait for the delay inhibitors, but not for ever.
    timeout = [0]

    def give_up():
        inhibitor["released"] = None
        asleep()
        return False

    def released():
        GLib.source_remove(timeout[0])
        asleep()

    inhibitor["released"] = released
    timeout[0] = GLib.timeout_add(5000, give_up)


def play_lock(seconds):
    emit(SESSION_PATH, "org.freedesktop.login1.Session", "Lock")
    say("locked %d" % now_ms())

    def unlock():
        emit(SESSION_PATH, "org.freedesktop.login1.Session", "Unlock")
        say("unlocked %d" % now_ms())
        return False

    GLib.timeout_add(int(seconds * 1000), unlock)


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if len(words) == 2 and words[0] == "sleep":
        play_sleep(float(words[1]))
    elif len(words) == 2 and words[0] == "lock":
        play_lock(float(words[1]))
    return True


def main():
    global bus
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object(PATH, node.interfaces[0], on_call, on_get, None)
    bus.register_object(SESSION_PATH, node.interfaces[1], on_call, on_get, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: say("ready"), lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.HUP | GLib.IOCondition.IN, on_input)
    loop.run()


if __name__ == "__main__":
    main()
