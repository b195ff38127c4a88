#!/usr/bin/python3
"""Top-level X windows of a process, and closing one as a window manager would.

  xwin.py list PID      JSON list of PID's top-level windows (id, title, mapped,
                        geometry, minimum size, override-redirect, type, state)
  xwin.py close WINDOW  send WM_DELETE_WINDOW (the title bar's close button)
  xwin.py input WINDOW ACTION...
                        real input through the XTEST extension, pointer over
                        the window's centre and focus on it; each ACTION is
                        key:[ctrl+][shift+]KEYSYM or wheel:[ctrl+]up|down
  xwin.py drop WINDOW PATH...
                        drop files and folders on the window's centre through
                        the XDND protocol, as a file manager does
  xwin.py configure WINDOW X Y WIDTH HEIGHT
                        move and resize the window, as the user does through
                        a window manager
  xwin.py watch         until ended, one JSON line per change of a top-level
                        window (created, mapped, unmapped, destroyed, moved or
                        resized) and per _NET_WM_STATE request a client sends
                        to the window manager; a first line {"event": "ready"}
                        says the watch is on

Under Xvfb there is no window manager, so the tests ask the program to close
its window with the same client message a window manager sends.
Needs Debian's python3-xlib.
"""
import json
import sys
import time
import urllib.parse

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest


def prop(d, win, name, kind=X.AnyPropertyType):
    try:
        value = win.get_full_property(d.intern_atom(name), kind)
    except Exception:  # the window went away meanwhile
        return None
    return value.value if value else None


def text(value):
    if value is None:
        return None
    if isinstance(value, bytes):
        return value.decode('utf-8', 'replace')
    return str(value)


def list_windows(pid):
    d = display.Display()
    out = []
    for win in d.screen().root.query_tree().children:
        pids = prop(d, win, '_NET_WM_PID')
        if not pids or pids[0] != pid:
            continue
        try:
            attrs = win.get_attributes()
            geom = win.get_geometry()
        except Exception:
            continue
        hints = None
        try:
            hints = win.get_wm_normal_hints()
        except Exception:
            pass
        out.append({
            'id': win.id,
            'title': text(prop(d, win, '_NET_WM_NAME')) or text(prop(d, win, 'WM_NAME')),
            'mapped': attrs.map_state == X.IsViewable,
            'overrideRedirect': bool(attrs.override_redirect),
            'x': geom.x, 'y': geom.y, 'width': geom.width, 'height': geom.height,
            'minWidth': hints.min_width if hints else None,
            'minHeight': hints.min_height if hints else None,
            'windowType': [d.get_atom_name(a) for a in (prop(d, win, '_NET_WM_WINDOW_TYPE') or [])],
            'state': [d.get_atom_name(a) for a in (prop(d, win, '_NET_WM_STATE') or [])],
        })
    print(json.dumps(out))


def close_window(window_id):
    d = display.Display()
    win = d.create_resource_object('window', window_id)
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    event = protocol.event.ClientMessage(
        window=win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event, event_mask=X.NoEventMask)
    d.sync()


def send_input(window_id, actions):
    d = display.Display()
    win = d.create_resource_object('window', window_id)
    geom = win.get_geometry()
    centre = win.translate_coords(d.screen().root, 0, 0)
    x = -centre.x + geom.width // 2
    y = -centre.y + geom.height // 2
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    win.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    modifiers = {'ctrl': 'Control_L', 'shift': 'Shift_L'}
    for action in actions:
        kind, _, spec = action.partition(':')
        parts = spec.split('+')
        held = [d.keysym_to_keycode(XK.string_to_keysym(modifiers[m])) for m in parts[:-1]]
        for code in held:
            xtest.fake_input(d, X.KeyPress, code)
        if kind == 'key':
            code = d.keysym_to_keycode(XK.string_to_keysym(parts[-1]))
            if not code:
                raise SystemExit('unknown key ' + parts[-1])
            xtest.fake_input(d, X.KeyPress, code)
            xtest.fake_input(d, X.KeyRelease, code)
        elif kind == 'wheel':
            button = 4 if parts[-1] == 'up' else 5
            xtest.fake_input(d, X.ButtonPress, button)
            xtest.fake_input(d, X.ButtonRelease, button)
        else:
            raise SystemExit('unknown action ' + action)
        for code in reversed(held):
            xtest.fake_input(d, X.KeyRelease, code)
        d.sync()


def drop_paths(window_id, paths):
    d = display.Display()
    root = d.screen().root
    atom = d.intern_atom
    target = d.create_resource_object('window', window_id)
    aware = prop(d, target, 'XdndAware')
    if not aware:
        raise SystemExit('the window does not accept drops (no XdndAware)')
    version = min(5, aware[0])
    uri_list = atom('text/uri-list')
    selection = atom('XdndSelection')
    source = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    source.set_selection_owner(selection, X.CurrentTime)
    payload = ''.join('file://' + urllib.parse.quote(p) + '\r\n' for p in paths).encode()

    geom = target.get_geometry()
    origin = target.translate_coords(root, 0, 0)
    x, y = -origin.x + geom.width // 2, -origin.y + geom.height // 2

    def send(name, data):
        event = protocol.event.ClientMessage(window=target, client_type=atom(name), data=(32, data + [0] * (5 - len(data))))
        target.send_event(event, event_mask=X.NoEventMask)
        d.flush()

    send('XdndEnter', [source.id, version << 24, uri_list])
    send('XdndPosition', [source.id, 0, (x << 16) | y, X.CurrentTime, atom('XdndActionCopy')])
    dropped = False
    deadline = time.time() + 10
    while time.time() < deadline:
        if not d.pending_events():
            time.sleep(0.01)
            continue
        event = d.next_event()
        if event.type == X.ClientMessage and event.client_type == atom('XdndStatus'):
            if not dropped:
                if not event.data[1][1] & 1:
                    raise SystemExit('the window refused the drop')
                send('XdndDrop', [source.id, 0, X.CurrentTime])
                dropped = True
        elif event.type == X.ClientMessage and event.client_type == atom('XdndFinished'):
            return
        elif event.type == X.SelectionRequest:
            prop_atom = event.property or event.target
            if event.target == uri_list:
                event.requestor.change_property(prop_atom, uri_list, 8, payload)
            elif event.target == atom('TARGETS'):
                event.requestor.change_property(prop_atom, X.Atom, 32, [uri_list, atom('TARGETS')])
            else:
                prop_atom = X.NONE
            reply = protocol.event.SelectionNotify(time=event.time, requestor=event.requestor,
                                                   selection=event.selection, target=event.target,
                                                   property=prop_atom)
            event.requestor.send_event(reply, event_mask=X.NoEventMask)
            d.flush()
    raise SystemExit('the drop did not finish (dropped: %s)' % dropped)


def configure_window(window_id, x, y, width, height):
    d = display.Display()
    win = d.create_resource_object('window', window_id)
    win.configure(x=x, y=y, width=width, height=height)
    d.sync()


def watch_windows():
    d = display.Display()
    root = d.screen().root
    # Substructure: the top-level windows' own changes. Structure: client
    # messages sent to the root for the window manager (_NET_WM_STATE).
    root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
    d.sync()
    net_wm_state = d.intern_atom('_NET_WM_STATE')
    names = {X.CreateNotify: 'created', X.MapNotify: 'mapped', X.UnmapNotify: 'unmapped',
             X.DestroyNotify: 'destroyed', X.ConfigureNotify: 'configured'}

    def emit(record):
        print(json.dumps(record), flush=True)

    emit({'event': 'ready'})
    while True:
        event = d.next_event()
        if event.type == X.ClientMessage and event.client_type == net_wm_state:
            action, first, second = event.data[1][0:3]
            atoms = [d.get_atom_name(a) for a in (first, second) if a]
            emit({'event': 'state', 'window': event.window.id, 'action': action, 'atoms': atoms})
        elif event.type in names and not event.send_event:
            # (A client withdrawing its window also sends an UnmapNotify of its own.)
            record = {'event': names[event.type], 'window': event.window.id}
            if event.type == X.ConfigureNotify:
                record.update(x=event.x, y=event.y, width=event.width, height=event.height)
            emit(record)


def main(argv):
    if len(argv) == 3 and argv[1] == 'list':
        list_windows(int(argv[2]))
    elif len(argv) == 3 and argv[1] == 'close':
        close_window(int(argv[2], 0))
    elif len(argv) >= 4 and argv[1] == 'drop':
        drop_paths(int(argv[2], 0), argv[3:])
    elif len(argv) == 7 and argv[1] == 'configure':
        configure_window(int(argv[2], 0), *(int(v) for v in argv[3:]))
    elif len(argv) == 2 and argv[1] == 'watch':
        watch_windows()
    elif len(argv) >= 4 and argv[1] == 'input':
        send_input(int(argv[2], 0), argv[3:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
