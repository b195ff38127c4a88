import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../host';
import { createFakeHost, type FakeHost } from '../host/fake';
import type { Folder, ScannedFolder } from '../library/model';
import { pickAndScanFolder } from '../library/scan';
import { createFolderChoice } from './folderChoice';

let host: FakeHost;

beforeEach(() => {
  host = createFakeHost();
  setHost(host);
});
afterEach(() => {
  vi.restoreAllMocks();
});

function setup() {
  const scan = { onScanStart: vi.fn(), onScanUpdate: vi.fn(), onScanEnd: vi.fn() };
  const onLoaded = vi.fn<(folder: Folder) => void>();
  const choose = createFolderChoice({ pick: pickAndScanFolder, scan, onLoaded });
  return { scan, onLoaded, choose };
}

describe('folder choice', () => {
  const scanned: ScannedFolder = {
    name: 'New',
    path: '/new',
    tracks: [
      {
        id: '/new/a.mp3',
        name: 'a',
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        duration: 3,
        size: 1,
        coverUrl: null,
        lyrics: null,
        path: '/new/a.mp3',
        metadataLoaded: false,
      },
    ],
    subfolders: [
      {
        name: 'x',
        path: '/new/x',
        subfolders: [],
        tracks: [
          {
            id: '/new/x/b.mp3',
            name: 'b',
            artist: 'Unknown Artist',
            album: 'Unknown Album',
            duration: null,
            size: 1,
            coverUrl: null,
            lyrics: null,
            path: '/new/x/b.mp3',
            metadataLoaded: false,
          },
        ],
      },
    ],
  };

  it('scans the chosen folder, hands it over and reports the unfiltered count; one choice at a time', async () => {
    host.dialogAnswers.folder = '/new';
    let release!: () => void;
    host.handle(
      'scan_directory_native',
      () => new Promise((resolve) => (release = () => resolve(structuredClone(scanned)))),
    );
    const { scan, onLoaded, choose } = setup();
    const first = choose();
    expect(scan.onScanStart).toHaveBeenCalledTimes(1);
    // A second press while the first scan runs starts nothing.
    expect(await choose()).toBeNull();
    await vi.waitFor(() => expect(host.calls).toHaveLength(1));
    release();
    const folder = await first;
    expect(host.calls).toEqual([{ command: 'scan_directory_native', args: { dirPath: '/new', library: true } }]);
    expect(folder?.path).toBe('/new');
    expect(onLoaded.mock.calls[0][0].path).toBe('/new');
    expect(scan.onScanUpdate).toHaveBeenCalledWith(2, 2);
    expect(scan.onScanStart).toHaveBeenCalledTimes(1);
    expect(scan.onScanEnd).toHaveBeenCalledTimes(1);
  });

  it.each([
    { label: 'a cancelled dialog', answer: null, fails: false },
    { label: 'a failing scan', answer: 'C:\\', fails: true },
  ])('changes nothing after $label but still ends the scan', async ({ answer, fails }) => {
    host.dialogAnswers.folder = answer;
    host.handle('scan_directory_native', () => {
      throw 'Failed to scan directory';
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { scan, onLoaded, choose } = setup();
    expect(await choose()).toBeNull();
    expect(scan.onScanStart).toHaveBeenCalledTimes(1);
    expect(scan.onScanEnd).toHaveBeenCalledTimes(1);
    expect(onLoaded).not.toHaveBeenCalled();
    expect(scan.onScanUpdate).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(fails ? 1 : 0);
    if (fails) expect(warn.mock.calls[0]).toEqual(['Directory picking aborted or failed:', 'Failed to scan directory']);
  });
});
