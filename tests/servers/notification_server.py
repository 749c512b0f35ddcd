#!/usr/bin/python3
"""A desktop notification server for the tests (org.freedesktop.Notifications), on the session
bus of DBUS_SESSION_BUS_ADDRESS. Every Notify it receives is written to LOG as one JSON line
(app_name, summary, body, actions, hints' keys) and answered with a new id. Prints "READY"
once it owns the name.

    notification_server.py LOG
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def main():
    log = sys.argv[1]
    counter = [0]

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "Notify":
            app, _, _, summary, body, actions, hints, _ = params.unpack()
            counter[0] += 1
            with open(log, "a", encoding="utf-8") as f:
                f.write(json.dumps({"app": app, "summary": summary, "body": body,
                                    "actions": actions, "hints": sorted(hints)}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("teste", "quillo", "1", "1.2")))
        else:
            invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object("/org/freedesktop/Notifications", info, on_call, None, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                                   Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: print("READY", flush=True),
                                   lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
