"""Stand-in desktop services on the test's session bus: a notification
service that records what it is asked to show and can be clicked, and a
status notifier watcher with a tray host. Each runs its own GLib loop on a
thread of its own."""
import threading
import time

from gi.repository import Gio, GLib

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>"""

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>"""


class _BusObject:
    """Owns `name` and serves `xml`'s interface at `path` on its own thread."""

    def __init__(self, name, path, xml):
        self.name, self.path = name, path
        self._info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        self._ready = threading.Event()
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        if not self._ready.wait(10):
            raise AssertionError(f"{name} did not come up on the session bus")

    def _run(self):
        self._context = GLib.MainContext()
        self._context.push_thread_default()
        self._loop = GLib.MainLoop(self._context)
        self.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.connection.register_object(self.path, self._info, self._call, self._get_property, None)
        Gio.bus_own_name_on_connection(self.connection, self.name, Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: self._ready.set(), None)
        self._loop.run()

    def emit(self, signal, variant):
        """Emits a signal from the loop's thread."""
        def send(*_):
            self.connection.emit_signal(None, self.path, self._info.name, signal, variant)
            return False
        source = GLib.idle_source_new()
        source.set_callback(send)
        source.attach(self._context)

    def stop(self):
        self._loop.quit()

    def _get_property(self, *args):
        return None

    def _call(self, connection, sender, path, interface, method, args, invocation):
        invocation.return_value(self.handle(method, args.unpack()))

    def handle(self, method, args):
        return None


class NotificationService(_BusObject):
    def __init__(self):
        self.shown = []  # (id, summary, body, actions), oldest first
        super().__init__("org.freedesktop.Notifications", "/org/freedesktop/Notifications", NOTIFICATIONS_XML)

    def handle(self, method, args):
        if method == "Notify":
            with self._lock:
                nid = len(self.shown) + 1
                self.shown.append((nid, args[3], args[4], list(args[5])))
            return GLib.Variant("(u)", (nid,))
        if method == "GetCapabilities":
            return GLib.Variant("(as)", (["actions", "body"],))
        if method == "GetServerInformation":
            return GLib.Variant("(ssss)", ("stand-in", "orvel tests", "1", "1.2"))
        return None

    def notifications(self):
        with self._lock:
            return list(self.shown)

    def click(self, nid):
        """The listener clicks the notification: its default action."""
        self.emit("ActionInvoked", GLib.Variant("(us)", (nid, "default")))


class TrayHost(_BusObject):
    """A status notifier watcher with a host registered: a tray is there."""

    def __init__(self):
        self.items = []
        super().__init__("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", WATCHER_XML)

    def _get_property(self, connection, sender, path, interface, name):
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def handle(self, method, args):
        if method == "RegisterStatusNotifierItem":
            with self._lock:
                self.items.append(args[0])
            self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (args[0],)))
        return None


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.25)
    raise AssertionError(f"timed out waiting for {what}")
