#!/usr/bin/env bash
# Runs a command as a screen-reader user runs the window: under Xvfb on xcb, with a session bus,
# the AT-SPI bus and registry, and a listener that registers for the events a screen reader takes
# (objects, windows, focus) and asks for the name of each child the window says it added. The
# accessibility bridge of Qt is on for the command (QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
#
#   bench/a11y-session.sh build/bench/bench_search rows /path/to/DIR 5
#
# Needs xvfb, xauth, dbus and at-spi2-core, and the system's python3 with its gi module (python3-gi);
# none of them is needed to build or test.
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
listener=$(mktemp)
trap 'rm -f "$listener" "$listener.ready"' EXIT
cat >"$listener" <<'PY'
import sys
from gi.repository import Gio, GLib

session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                            GLib.VariantType("(s)"), 0, -1, None).unpack()[0]
bus = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
    Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
registry = ("org.a11y.atspi.Registry", "/org/a11y/atspi/registry")
shape = bus.call_sync(*registry, "org.freedesktop.DBus.Introspectable", "Introspect", None, None,
                      0, -1, None).unpack()[0]
signature = "(sass)" if "app_bus_name" in shape else "(sas)" if '"properties"' in shape else "(s)"
for event in ["object:children-changed", "object:state-changed", "object:property-change",
              "object:text-changed", "object:active-descendant-changed",
              "object:selection-changed", "object:row-inserted", "object:model-changed",
              "window:", "focus:"]:
    arguments = {"(s)": (event,), "(sas)": (event, []), "(sass)": (event, [], "")}[signature]
    bus.call_sync(*registry, "org.a11y.atspi.Registry", "RegisterEvent",
                  GLib.Variant(signature, arguments), None, 0, -1, None)
heard = {}

def on_signal(connection, sender, path, interface, member, parameters):
    heard[member] = heard.get(member, 0) + 1
    if member == "ChildrenChanged":
        child = parameters.unpack()[3]
        connection.call(child[0], child[1], "org.freedesktop.DBus.Properties", "Get",
                        GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), None, 0,
                        2000, None, None)

bus.signal_subscribe(None, None, None, None, None, Gio.DBusSignalFlags.NONE, on_signal)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
print("listening", flush=True)
loop.run()
print("the listener heard:", ", ".join(f"{k} {v}" for k, v in sorted(heard.items())),
      file=sys.stderr)
PY
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
    listener=$1; shift
    /usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
    ready=$listener.ready
    /usr/bin/python3 "$listener" >"$ready" & heard=$!
    for _ in $(seq 100); do grep -q listening "$ready" 2>/dev/null && break; sleep 0.1; done
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" && status=0 || status=$?
    kill -TERM $heard 2>/dev/null || true
    wait $heard || true
    kill $bus 2>/dev/null || true
    rm -f "$ready"
    exit $status' bash "$listener" "$@"
