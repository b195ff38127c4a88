// A stand-in for the desktop's settings portal on the harness's session bus:
// org.freedesktop.portal.Desktop answering Read for the appearance's
// color-scheme (1 dark, 2 light, 0 no preference) and sending SettingChanged
// when a test changes it, as a desktop does when the user switches its look.
import dbus from 'dbus-next';

const NAME = 'org.freedesktop.portal.Desktop';
const PATH = '/org/freedesktop/portal/desktop';
const GROUP = 'org.freedesktop.appearance';
const KEY = 'color-scheme';

export type PortalScheme = 'none' | 'dark' | 'light';
const VALUES: Record<PortalScheme, number> = { none: 0, dark: 1, light: 2 };

class Settings extends dbus.interface.Interface {
  value = 0;

  // The portal answers Read with the value wrapped in one variant more.
  Read(group: string, key: string): dbus.Variant {
    if (group !== GROUP || key !== KEY)
      throw new dbus.DBusError('org.freedesktop.portal.Error.NotFound', 'no such key');
    return new dbus.Variant('v', new dbus.Variant('u', this.value));
  }

  SettingChanged(group: string, key: string, value: dbus.Variant): [string, string, dbus.Variant] {
    return [group, key, value];
  }
}

Settings.configureMembers({
  methods: { Read: { inSignature: 'ss', outSignature: 'v' } },
  signals: { SettingChanged: { signature: 'ssv' } },
});

export class StandInPortal {
  private constructor(
    private readonly bus: dbus.MessageBus,
    private readonly settings: Settings,
  ) {}

  static async start(scheme: PortalScheme): Promise<StandInPortal> {
    const bus = dbus.sessionBus();
    const settings = new Settings('org.freedesktop.portal.Settings');
    settings.value = VALUES[scheme];
    bus.export(PATH, settings);
    await bus.requestName(NAME, 0);
    return new StandInPortal(bus, settings);
  }

  /** Changes the preference and tells the bus, as the desktop does. */
  set(scheme: PortalScheme): void {
    this.settings.value = VALUES[scheme];
    this.settings.SettingChanged(GROUP, KEY, new dbus.Variant('u', this.settings.value));
  }

  stop(): void {
    this.bus.disconnect();
  }
}
