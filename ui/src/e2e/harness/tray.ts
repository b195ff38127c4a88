// The program's tray over the session bus: its StatusNotifierItem (registered
// with the watcher stub of scripts/e2e-lib) and the com.canonical.dbusmenu
// object that exports the tray menu.
import dbus from 'dbus-next';
import type { DesktopApp } from './app';

const WATCHER = { name: 'org.kde.StatusNotifierWatcher', path: '/StatusNotifierWatcher' };
const ITEM_IFACE = 'org.kde.StatusNotifierItem';
const MENU_IFACE = 'com.canonical.dbusmenu';
const PROPS_IFACE = 'org.freedesktop.DBus.Properties';

export interface TrayMenuItem {
  id: number;
  label: string;
  /** "separator" for separators, "standard" otherwise. */
  type: string;
  enabled: boolean;
  visible: boolean;
}

interface CallSpec {
  destination: string;
  path: string;
  interface: string;
  member: string;
  signature?: string;
  body?: unknown[];
}

type LayoutNode = [number, Record<string, dbus.Variant>, dbus.Variant[]];

export class TrayBus {
  private constructor(private readonly bus: dbus.MessageBus) {}

  static connect(): TrayBus {
    return new TrayBus(dbus.sessionBus());
  }

  close(): void {
    this.bus.disconnect();
  }

  async call(spec: CallSpec): Promise<unknown[]> {
    const reply = await this.bus.call(new dbus.Message({ ...spec }));
    return (reply?.body as unknown[] | undefined) ?? [];
  }

  private async getProperty(destination: string, path: string, iface: string, name: string): Promise<unknown> {
    const [variant] = await this.call({
      destination,
      path,
      interface: PROPS_IFACE,
      member: 'Get',
      signature: 'ss',
      body: [iface, name],
    });
    return (variant as dbus.Variant).value;
  }

  /** What the watcher reports: host registered, and the item entries. */
  async watcherState(): Promise<{ hostRegistered: boolean; items: string[] }> {
    const hostRegistered = await this.getProperty(
      WATCHER.name,
      WATCHER.path,
      WATCHER.name,
      'IsStatusNotifierHostRegistered',
    );
    const items = await this.getProperty(WATCHER.name, WATCHER.path, WATCHER.name, 'RegisteredStatusNotifierItems');
    return { hostRegistered: hostRegistered as boolean, items: items as string[] };
  }

  private async pidOf(busName: string): Promise<number | null> {
    try {
      const [pid] = await this.call({
        destination: 'org.freedesktop.DBus',
        path: '/org/freedesktop/DBus',
        interface: 'org.freedesktop.DBus',
        member: 'GetConnectionUnixProcessID',
        signature: 's',
        body: [busName],
      });
      return pid as number;
    } catch {
      return null; // the owner left the bus meanwhile
    }
  }

  /** Waits until the process `pid` has a tray item registered and returns it. */
  async findItem(pid: number, timeoutMs = 20000): Promise<TrayItem> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const { items } = await this.watcherState();
      for (const entry of items) {
        const slash = entry.indexOf('/');
        const busName = entry.slice(0, slash);
        if ((await this.pidOf(busName)) === pid) {
          return new TrayItem(this, busName, entry.slice(slash));
        }
      }
      if (Date.now() > deadline) {
        throw new Error(`no tray item of process ${pid} registered (watcher lists: ${items.join(', ') || 'none'})`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  async itemMenuPath(item: TrayItem): Promise<string> {
    return (await this.getProperty(item.busName, item.path, ITEM_IFACE, 'Menu')) as string;
  }
}

export class TrayItem {
  constructor(
    private readonly tray: TrayBus,
    readonly busName: string,
    readonly path: string,
  ) {}

  /** The top level of the tray menu, in order. */
  async menu(): Promise<TrayMenuItem[]> {
    const menuPath = await this.tray.itemMenuPath(this);
    const [, layout] = await this.tray.call({
      destination: this.busName,
      path: menuPath,
      interface: MENU_IFACE,
      member: 'GetLayout',
      signature: 'iias',
      body: [0, -1, []],
    });
    const [, , children] = layout as LayoutNode;
    return children.map((child) => {
      const [id, props] = child.value as LayoutNode;
      const prop = <T>(name: string, fallback: T): T => (props[name] ? (props[name].value as T) : fallback);
      return {
        id,
        label: prop('label', ''),
        type: prop('type', 'standard'),
        enabled: prop('enabled', true),
        visible: prop('visible', true),
      };
    });
  }

  /** Clicks the menu item whose label contains `text`, as a tray host does. */
  async click(text: string): Promise<void> {
    const items = await this.menu();
    const item = items.find((i) => i.type !== 'separator' && i.label.includes(text));
    if (!item) throw new Error(`no tray menu item "${text}" among: ${items.map((i) => i.label).join(' | ')}`);
    const menuPath = await this.tray.itemMenuPath(this);
    await this.tray.call({
      destination: this.busName,
      path: menuPath,
      interface: MENU_IFACE,
      member: 'Event',
      signature: 'isvu',
      body: [item.id, 'clicked', new dbus.Variant('i', 0), Math.floor(Date.now() / 1000) >>> 0],
    });
  }

  /**
   * A click on the tray icon as a tray host reports it: "Activate" for the
   * left button, "SecondaryActivate" for the middle one, "ContextMenu" for
   * the right one.
   */
  async iconClick(kind: 'Activate' | 'SecondaryActivate' | 'ContextMenu' = 'Activate'): Promise<void> {
    await this.tray.call({
      destination: this.busName,
      path: this.path,
      interface: ITEM_IFACE,
      member: kind,
      signature: 'ii',
      body: [10, 10],
    });
  }

  /** A left click on the tray icon. */
  activate(): Promise<void> {
    return this.iconClick('Activate');
  }
}

/**
 * Ends the program the way a user does, through the tray's "Quit", and
 * resolves with how the process ended.
 */
export async function quitThroughTray(app: DesktopApp): Promise<Awaited<ReturnType<DesktopApp['waitForExit']>>> {
  const tray = TrayBus.connect();
  try {
    const item = await tray.findItem(app.pid);
    await app.disconnect();
    await item.click('Quit');
    return await app.waitForExit();
  } finally {
    tray.close();
  }
}
