#!/usr/bin/env node
// A minimal org.kde.StatusNotifierWatcher for the end-to-end session bus.
//
// Qt only uses its D-Bus tray (StatusNotifierItem + com.canonical.dbusmenu)
// when a watcher owns this name and reports a registered host; without one,
// under bare Xvfb, the program has no tray at all. This stub accepts
// registrations, drops items whose owner leaves the bus, and exposes the list
// so the tests can find the program's tray item and its menu.
//
// Run with NODE_PATH pointing at ui/node_modules (for dbus-next) and
// DBUS_SESSION_BUS_ADDRESS set. Prints "ready" on stdout once the name is
// owned.
'use strict';

const dbus = require('dbus-next');
const { Interface, ACCESS_READ } = dbus.interface;

const WATCHER_NAME = 'org.kde.StatusNotifierWatcher';
const WATCHER_PATH = '/StatusNotifierWatcher';
const DEFAULT_ITEM_PATH = '/StatusNotifierItem';

const bus = dbus.sessionBus();

// The high-level interface below does not see who called it; a raw method
// handler that runs first records the caller, which is how a registration
// given only as an object path is turned into "busname/path".
let currentSender = '';
bus.addMethodHandler((msg) => {
  currentSender = msg.sender || '';
  return false;
});

/** Registered items as "busname/objectpath", keyed by the owning unique name. */
const items = new Map();
const hosts = new Set();

class Watcher extends Interface {
  RegisterStatusNotifierItem(service) {
    let entry;
    let owner = currentSender;
    if (service.startsWith('/')) {
      entry = `${currentSender}${service}`;
    } else {
      entry = `${service}${DEFAULT_ITEM_PATH}`;
      if (service.startsWith(':')) owner = service;
    }
    items.set(entry, owner);
    log(`item registered: ${entry} (owner ${owner})`);
    this.StatusNotifierItemRegistered(entry);
    Interface.emitPropertiesChanged(this, { RegisteredStatusNotifierItems: this.RegisteredStatusNotifierItems }, []);
  }
  RegisterStatusNotifierHost(service) {
    hosts.add(service);
    this.StatusNotifierHostRegistered();
  }
  get RegisteredStatusNotifierItems() {
    return Array.from(items.keys());
  }
  get IsStatusNotifierHostRegistered() {
    // The tests themselves are the host that reads the menu.
    return true;
  }
  get ProtocolVersion() {
    return 0;
  }
  StatusNotifierItemRegistered(service) {
    return service;
  }
  StatusNotifierItemUnregistered(service) {
    return service;
  }
  StatusNotifierHostRegistered() {}
}

Watcher.configureMembers({
  methods: {
    RegisterStatusNotifierItem: { inSignature: 's', outSignature: '' },
    RegisterStatusNotifierHost: { inSignature: 's', outSignature: '' },
  },
  properties: {
    RegisteredStatusNotifierItems: { signature: 'as', access: ACCESS_READ },
    IsStatusNotifierHostRegistered: { signature: 'b', access: ACCESS_READ },
    ProtocolVersion: { signature: 'i', access: ACCESS_READ },
  },
  signals: {
    StatusNotifierItemRegistered: { signature: 's' },
    StatusNotifierItemUnregistered: { signature: 's' },
    StatusNotifierHostRegistered: { signature: '' },
  },
});

function log(text) {
  process.stderr.write(`sni-watcher: ${text}\n`);
}

async function main() {
  const watcher = new Watcher(WATCHER_NAME);
  bus.export(WATCHER_PATH, watcher);

  // Forget the items of a program that left the bus (quit or crashed), so a
  // restarted program is never confused with its predecessor.
  const dbusObj = await bus.getProxyObject('org.freedesktop.DBus', '/org/freedesktop/DBus');
  const dbusIface = dbusObj.getInterface('org.freedesktop.DBus');
  dbusIface.on('NameOwnerChanged', (name, _oldOwner, newOwner) => {
    if (newOwner !== '') return;
    for (const [entry, owner] of items) {
      if (owner === name || entry.startsWith(`${name}/`)) {
        items.delete(entry);
        log(`item gone: ${entry}`);
        watcher.StatusNotifierItemUnregistered(entry);
      }
    }
  });

  const reply = await bus.requestName(WATCHER_NAME, dbus.NameFlag.DO_NOT_QUEUE);
  if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) {
    throw new Error(`could not own ${WATCHER_NAME} (reply ${reply})`);
  }
  process.stdout.write('ready\n');
}

main().catch((err) => {
  log(err && err.stack ? err.stack : String(err));
  process.exit(1);
});

for (const sig of ['SIGTERM', 'SIGINT']) {
  process.on(sig, () => {
    bus.disconnect();
    process.exit(0);
  });
}
