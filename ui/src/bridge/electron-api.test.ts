import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../host';
import { createFakeHost, type FakeHost } from '../host/fake';
import { createElectronAPI, installElectronAPI } from './electron-api';
import { readTextFile, scanDirectoryNative, writeTextFile } from './commands';

let host: FakeHost;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = createFakeHost();
  setHost(host);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  consoleError.mockRestore();
});

describe('electronAPI', () => {
  it('is assigned on the window with its four functions', () => {
    const target = {} as Window;
    installElectronAPI(target);
    expect(Object.keys(target.electronAPI!).sort()).toEqual(
      ['openExternal', 'readLrc', 'showItemInFolder', 'writeTags'].sort(),
    );
  });

  it('passes each call to its command with the documented argument keys', async () => {
    host.handle('write_mp3_tags', () => true);
    host.handle('open_external_url', () => null);
    host.handle('read_lrc_file', () => '[00:01.00]la');
    host.handle('show_item_in_folder', () => null);
    const api = createElectronAPI();

    expect(await api.writeTags('/m/a.mp3', { title: 'T' })).toEqual({ success: true });
    expect(await api.openExternal('https://example.org/')).toEqual({ success: true });
    expect(await api.readLrc('/m/a.mp3')).toEqual({ success: true, content: '[00:01.00]la' });
    expect(await api.showItemInFolder('/m/a.mp3')).toEqual({ success: true });
    expect(host.calls).toEqual([
      { command: 'write_mp3_tags', args: { filePath: '/m/a.mp3', tags: { title: 'T' } } },
      { command: 'open_external_url', args: { url: 'https://example.org/' } },
      { command: 'read_lrc_file', args: { filePath: '/m/a.mp3' } },
      { command: 'show_item_in_folder', args: { filePath: '/m/a.mp3' } },
    ]);
    expect(consoleError).not.toHaveBeenCalled();
  });

  // Each facade function with the host failing: never a rejection, the error
  // text as it came, and one console line naming the function.
  const failures = [
    ['writeTags', 'write_mp3_tags', (api: ReturnType<typeof createElectronAPI>) => api.writeTags('/x.mp3', {})],
    ['openExternal', 'open_external_url', (api: ReturnType<typeof createElectronAPI>) => api.openExternal('ftp://x')],
    ['readLrc', 'read_lrc_file', (api: ReturnType<typeof createElectronAPI>) => api.readLrc('/x.mp3')],
    [
      'showItemInFolder',
      'show_item_in_folder',
      (api: ReturnType<typeof createElectronAPI>) => api.showItemInFolder('/x'),
    ],
  ] as const;

  it.each(failures)('%s resolves with success false and the error string', async (name, command, run) => {
    host.handle(command, () => {
      throw 'LRC file not found';
    });
    const result = await run(createElectronAPI());
    expect(result).toEqual({ success: false, error: 'LRC file not found' });
    expect(consoleError).toHaveBeenCalledTimes(1);
    expect(String(consoleError.mock.calls[0][0])).toContain(name);
    expect(consoleError.mock.calls[0]).toContain('LRC file not found');
  });

  it.each(failures)('%s also resolves when the host has no handler or throws an Error', async (_name, command, run) => {
    host.handle(command, () => {
      throw new Error('disk on fire');
    });
    expect(await run(createElectronAPI())).toEqual({ success: false, error: 'Error: disk on fire' });
    setHost(createFakeHost());
    const result = await run(createElectronAPI());
    expect(result.success).toBe(false);
    expect(typeof result.error).toBe('string');
  });
});

describe('typed commands', () => {
  it('resolve with the result and reject with the error string itself', async () => {
    host.handle('read_text_file', ({ filePath }) => `text of ${String(filePath)}`);
    host.handle('write_text_file', () => {
      throw 'Permission denied (os error 13)';
    });
    await expect(readTextFile('/a.json')).resolves.toBe('text of /a.json');
    await expect(writeTextFile('/a.json', '{}')).rejects.toBe('Permission denied (os error 13)');
    await expect(scanDirectoryNative('/nowhere')).rejects.toBe('unknown command scan_directory_native');
    expect(host.calls[1]).toEqual({ command: 'write_text_file', args: { filePath: '/a.json', content: '{}' } });
  });
});
