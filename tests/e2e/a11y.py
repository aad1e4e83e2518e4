"""Finding and pressing the application's controls through the accessibility
bus (AT-SPI), by their accessible names, as assistive technology does."""
import time

import pyatspi


class NotFound(AssertionError):
    pass


def wait_for_bus(timeout=15):
    """Until the session's accessibility bus launcher owns its name and hands
    out the bus address. Asking before that would start a second launcher
    through D-Bus activation."""
    from gi.repository import Gio, GLib

    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(name, path, interface, method, args):
        reply = session.call_sync(name, path, interface, method, args, None,
                                  Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
        return reply.unpack()[0]

    deadline = time.monotonic() + timeout
    while True:
        try:
            if call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                    GLib.Variant("(s)", ("org.a11y.Bus",))):
                if call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None):
                    return
        except GLib.Error:
            pass
        if time.monotonic() > deadline:
            raise NotFound("the accessibility bus did not come up")
        time.sleep(0.05)


def application(name, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise NotFound(f"application {name!r} is not on the accessibility bus")


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    """Every showing node below `node`, depth first."""
    if depth > 60:
        return
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is None or not showing(child):
            continue
        yield child
        yield from walk(child, depth + 1)


def find_all(root, name=None, role=None, prefix=None):
    found = []
    for node in walk(root):
        try:
            n, r = node.name, node.getRoleName()
        except Exception:
            continue
        if name is not None and n != name:
            continue
        if prefix is not None and not n.startswith(prefix):
            continue
        if role is not None and r != role:
            continue
        found.append(node)
    return found


def find(root, name=None, role=None, prefix=None, timeout=20, index=0):
    deadline = time.monotonic() + timeout
    while True:
        nodes = find_all(root, name=name, role=role, prefix=prefix)
        if len(nodes) > index:
            return nodes[index]
        if time.monotonic() > deadline:
            raise NotFound(f"no showing node named {name or prefix!r} (role {role})")
        time.sleep(0.25)


def gone(root, name, timeout=20):
    deadline = time.monotonic() + timeout
    while find_all(root, name=name):
        if time.monotonic() > deadline:
            raise AssertionError(f"{name!r} is still shown")
        time.sleep(0.25)


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in ("Press", "press", "Toggle", "click"):
            actions.doAction(i)
            return
    actions.doAction(0)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return node.name


def value_of(node):
    return node.queryValue().currentValue


def dump(root, out=print):
    for node in walk(root):
        try:
            out(f"{node.getRoleName()}: {node.name}")
        except Exception:
            pass


def wait_until(predicate, timeout=20, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.25)
    raise AssertionError(f"timed out waiting for {what}")


def settled(root, timeout=20):
    """Until no page change runs: while one does, both pages' back buttons show."""
    wait_until(lambda: len(find_all(root, name="返回")) <= 1, timeout=timeout, what="the page change to end")


def back(root, timeout=20):
    """Presses the page's back button once no page change runs, then waits
    until that page has gone."""
    settled(root, timeout)
    node = find(root, name="返回", timeout=timeout)
    press(node)
    wait_until(lambda: not showing(node), timeout=timeout, what="the page to close")


def press_named(root, name, role=None, timeout=20):
    """Finds and presses; a node that went away meanwhile (a list redrawn)
    is looked up again."""
    deadline = time.monotonic() + timeout
    while True:
        node = find(root, name=name, role=role, timeout=max(1, deadline - time.monotonic()))
        try:
            press(node)
            return node
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.3)
