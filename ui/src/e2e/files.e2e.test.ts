// Files in and out of the real program: a queue exported and imported back as
// JSON and as M3U8, a hand-written M3U, a full backup restored onto changed
// settings (heard at the sink at the restored volume and pitch), and a folder
// dropped on the window that joins the active queue and still plays after a
// restart. The file dialogs are answered the way the dialog would answer,
// through the page's host object; the messages are caught there too, so no
// native box is left open.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { makePng, makeTone, tempDir, writeTaggedMp3, type ToneFormat } from './harness/fixtures';
import { levelOver, medianTone, recordFor } from './harness/sound';
import { quitThroughTray } from './harness/tray';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };
const TONES = [440, 550, 660];
const SECONDS = 40;

interface TrackView {
  id: string;
  name: string;
  artist: string;
  album: string;
  duration: number;
  size: number;
  path: string;
  hasFile: boolean;
}

interface QueueView {
  id: number;
  name: string;
  currentIndex: number;
  tracks: TrackView[];
}

let app: DesktopApp;
let profile: Profile;
let dir: string;
let tones: string[];

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type Session = {
  queues: {
    getSnapshot(): {
      activeQueueId: number;
      queues: { id: number; name: string; currentIndex: number; tracks: (TrackView & { file?: Blob })[] }[];
    };
    onSwitchQueue(id: number): void;
    onPlayTrackAtIndex(i: number): void;
  };
  controller: {
    getSnapshot(): { currentTrack: { name: string; path: string } | null; isPlaying: boolean };
    pause(): void;
  };
  engine: { getCurrentTime(): number };
};

const queues = () =>
  app.run(() => {
    const s = ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.getSnapshot();
    return {
      activeQueueId: s.activeQueueId,
      queues: s.queues.map((q) => ({
        id: q.id,
        name: q.name,
        currentIndex: q.currentIndex,
        tracks: q.tracks.map((t) => ({
          id: t.id,
          name: t.name,
          artist: t.artist,
          album: t.album,
          duration: t.duration,
          size: t.size,
          path: t.path,
          hasFile: t.file !== undefined,
        })),
      })),
    };
  });

const activeQueue = async (): Promise<QueueView> => {
  const all = await queues();
  return all.queues[all.activeQueueId];
};

const player = () =>
  app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
    const p = s.controller.getSnapshot();
    return {
      name: p.currentTrack?.name ?? null,
      path: p.currentTrack?.path ?? null,
      isPlaying: p.isPlaying,
      position: s.engine.getCurrentTime(),
    };
  });

async function waitPlaying(name: string) {
  return waitFor(`"${name}" to play`, async () => {
    const v = await player();
    return v.isPlaying && v.name === name && v.position > 0.3 ? v : null;
  });
}

/**
 * Answers the next open or save dialog with `answer`, and keeps what the page
 * asked for (its filters and suggested name) and every message it shows.
 */
const answerDialogs = (answer: string | null) =>
  app.run((a: string | null) => {
    const w = window as unknown as PageWindow;
    const host = w.__tunovaHost;
    const asked: unknown[] = [];
    w.__e2eAsked = asked;
    w.__e2eMessages ??= [];
    host.openFileDialog = async (options) => {
      asked.push({ kind: 'open', ...options });
      return a;
    };
    host.saveFileDialog = async (options) => {
      asked.push({ kind: 'save', ...options });
      return a;
    };
    host.message = async (text) => {
      (w.__e2eMessages as string[]).push(text);
    };
    return true;
  }, answer);

const asked = () =>
  app.run(
    () => (window as unknown as PageWindow).__e2eAsked as { kind: string; filters?: unknown; suggestedName?: string }[],
  );

/** Waits for the next message the page shows and returns it. */
async function nextMessage(): Promise<string> {
  return waitFor('a message', () =>
    app.run(() => {
      const list = (window as unknown as PageWindow).__e2eMessages as string[];
      return list.length > 0 ? list.shift()! : null;
    }),
  );
}

/** Clicks the button with this accessible name (aria-label) or exact text. */
const clickButton = (name: string) =>
  app.run((n: string) => {
    const button = [...document.querySelectorAll<HTMLButtonElement>('button')].find(
      (b) => b.getAttribute('aria-label') === n || b.textContent?.trim() === n,
    );
    if (!button) throw new Error(`no button ${n}`);
    button.click();
    return true;
  }, name);

async function openDrawer() {
  if (await app.run(() => document.querySelector('[data-testid="queue-drawer"]') !== null)) return;
  await app.click('footer button[title="תור השמעה"]');
  await waitFor('the queue drawer', () =>
    app.run(() => document.querySelector('[data-testid="queue-panel"]') !== null),
  );
}

const switchQueue = (id: number) =>
  app.run((q: number) => {
    ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.onSwitchQueue(q);
    return true;
  }, id);

async function launch() {
  app = await DesktopApp.launch({ profile });
  await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
}

beforeAll(async () => {
  dir = path.join(tempDir('files'), 'Music');
  mkdirSync(dir);
  tones = TONES.map((hz) => makeTone(dir, WAV, SECONDS, hz));
  profile = newProfile('files');
  await launch();
  // The library comes from its stored path, as after any restart; "Play All" fills queue 1 with its tracks.
  await app.reloadWithLibrary(dir);
  await waitFor('the library to list the tones', () =>
    app.evaluate<boolean>("document.body.innerText.includes('tone 660')"),
  );
  await clickButton('נגן הכל');
  await waitPlaying('tone 440');
}, 120_000);

afterAll(async () => {
  await app?.kill();
});

describe('playlist files', () => {
  it('a queue exported as JSON and imported back keeps names, artists, albums, lengths and paths, with new ids', async () => {
    const original = await activeQueue();
    expect(original.tracks.map((t) => t.path)).toEqual(tones);
    expect(original.tracks.every((t) => t.duration > 39 && t.size > 0)).toBe(true);

    await openDrawer();
    const file = path.join(dir, 'lists', 'evening.json');
    mkdirSync(path.dirname(file), { recursive: true });
    await answerDialogs(file);
    await clickButton('ייצוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יוצאה בהצלחה!');
    expect(await asked()).toEqual([
      {
        kind: 'save',
        suggestedName: 'תור 1.json',
        filters: [
          { name: 'JSON Playlist', extensions: ['json'] },
          { name: 'M3U Playlist', extensions: ['m3u8', 'm3u'] },
        ],
      },
    ]);
    const text = readFileSync(file, 'utf8');
    const written = JSON.parse(text) as { name: string; tracks: Record<string, unknown>[] };
    expect(written.name).toBe('תור 1');
    expect(Object.keys(written.tracks[0])).toEqual(['name', 'artist', 'album', 'duration', 'size', 'path']);
    expect(text.split('\n')[1]).toBe('  "name": "תור 1",');

    // Back into the same queue while its first entry plays: the entries come
    // back under new ids, the queue takes the file's name again, and the
    // playing track goes on, no longer an entry of the queue.
    await app.run(() => {
      (
        (window as unknown as PageWindow).__tunovaPlayback as Session & {
          queues: { onRenameQueue(id: number, name: string): void };
        }
      ).queues.onRenameQueue(0, 'Changed');
      return true;
    });
    await answerDialogs(file);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יובאה בהצלחה!');
    expect((await asked())[0]).toMatchObject({
      kind: 'open',
      filters: [{ name: 'JSON Playlist' }, { name: 'M3U Playlist' }],
    });
    const imported = await activeQueue();
    expect(imported.id).toBe(0);
    expect(imported.name).toBe('תור 1');
    expect(imported.currentIndex).toBe(-1);
    const fields = (t: TrackView) => [t.name, t.artist, t.album, t.duration, t.size, t.path];
    expect(imported.tracks.map(fields)).toEqual(original.tracks.map(fields));
    for (const t of imported.tracks) expect(t.id).toMatch(/^imported-\d+-\d-0\.\d+$/);
    expect(await player()).toMatchObject({ name: 'tone 440', isPlaying: true });
  });

  it('a queue exported as M3U8 reads back as the same files', async () => {
    const file = path.join(dir, 'evening.m3u8');
    await answerDialogs(file);
    await clickButton('ייצוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יוצאה בהצלחה!');
    expect(readFileSync(file, 'utf8')).toBe(
      [
        '#EXTM3U',
        '#PLAYLIST:תור 1',
        '#EXTINF:40,tone 440',
        'tone 440.wav',
        '#EXTINF:40,tone 550',
        'tone 550.wav',
        '#EXTINF:40,tone 660',
        'tone 660.wav',
        '',
      ].join('\n'),
    );

    await switchQueue(3);
    await answerDialogs(file);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יובאה בהצלחה!');
    const imported = await activeQueue();
    expect(imported.tracks.map((t) => [t.path, t.name, t.duration])).toEqual(
      tones.map((p, i) => [p, `tone ${TONES[i]}`, 40]),
    );
  });

  it('a hand-written M3U with relative, absolute, file:// and missing lines and comments imports what exists', async () => {
    const lists = path.join(dir, 'lists');
    const file = path.join(lists, 'hand made.m3u');
    writeFileSync(
      file,
      [
        '# made by hand',
        '../tone 440.wav',
        '',
        tones[1],
        `file://${tones[2].split('/').map(encodeURIComponent).join('/')}`,
        'gone/missing.mp3',
        '#EXTINF:12,Someone - Nothing here',
        '/no/such/file.flac',
        '',
      ].join('\n'),
    );
    await switchQueue(4);
    await answerDialogs(file);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יובאה בהצלחה!\n2 קבצים מהרשימה לא נמצאו ולא נוספו.');
    const imported = await activeQueue();
    // No "#PLAYLIST:" line: the queue takes the file's name.
    expect(imported.name).toBe('hand made');
    expect(imported.tracks.map((t) => [t.path, t.name])).toEqual(tones.map((p, i) => [p, `tone ${TONES[i]}`]));

    // An imported entry plays.
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.onPlayTrackAtIndex(1);
      return true;
    });
    await waitPlaying('tone 550');
    const playing = await activeQueue();

    // A playlist none of whose files exist changes nothing.
    const lost = path.join(lists, 'lost.m3u8');
    writeFileSync(lost, '#EXTM3U\n#PLAYLIST:Lost\nnowhere/a.mp3\n');
    await answerDialogs(lost);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('אף אחד מהקבצים ברשימת ההשמעה לא נמצא. התור לא שונה.');
    expect(await activeQueue()).toEqual(playing);
  });

  it('a JSON playlist from elsewhere: tags, lengths and covers read at once, entries without a file marked and removable, unreadable ones named', async () => {
    const elsewhere = path.join(tempDir('files-elsewhere'), 'Trip');
    mkdirSync(elsewhere);
    const plain = makeTone(elsewhere, { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '128k'] }, 6);
    const tagged = path.join(elsewhere, 'tagged.mp3');
    writeTaggedMp3(plain, tagged, {
      title: 'שיר מתויג',
      artist: 'Tagged Artist',
      album: 'Tagged Album',
      lyrics: 'la',
      picture: { mime: 'image/png', data: makePng(path.join(elsewhere, 'cover.png')) },
    });
    copyFileSync(tones[1], path.join(elsewhere, 'beside.wav'));
    const file = path.join(elsewhere, 'trip.json');
    writeFileSync(
      file,
      JSON.stringify({
        name: 'Trip',
        tracks: [
          { name: 'Old name', artist: 'Old artist', path: tagged },
          { name: 'Beside', path: 'beside.wav' },
          { name: 'Gone', path: path.join(elsewhere, 'gone.mp3') },
          { name: 'Nowhere' },
          { name: 'Bad', path: 7 },
        ],
      }),
    );
    await switchQueue(7);
    await answerDialogs(file);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect((await nextMessage()).split('\n')).toEqual([
      'רשימת ההשמעה יובאה בהצלחה!',
      'ל-2 שירים ברשימה אין קובץ זמין (הקובץ חסר או שלא צוין נתיב). הם מסומנים בתור כלא זמינים, ואפשר להסיר אותם משם.',
      'פריט אחד ברשימה לא נקרא ולא נוסף:',
      'פריט 5: השדה "path" אינו טקסט',
    ]);
    const imported = await activeQueue();
    expect(imported.name).toBe('Trip');
    expect(imported.tracks.map((t) => t.path)).toEqual([
      tagged,
      path.join(elsewhere, 'beside.wav'),
      path.join(elsewhere, 'gone.mp3'),
      '',
    ]);

    // The tags, the length and the cover arrive without the entry being played.
    const first = () =>
      app.run(() => {
        const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
        const q = s.queues.getSnapshot();
        const t = q.queues[q.activeQueueId].tracks[0] as TrackView & { coverUrl?: string | null };
        return { name: t.name, artist: t.artist, album: t.album, duration: t.duration, cover: t.coverUrl ?? null };
      });
    const read = await waitFor('the tags of the imported entry', async () => {
      const t = await first();
      return t.name === 'שיר מתויג' && t.duration > 0 && t.cover ? t : null;
    });
    expect(read).toMatchObject({ artist: 'Tagged Artist', album: 'Tagged Album' });
    expect(read.duration).toBeGreaterThan(5.5);
    expect(read.duration).toBeLessThan(6.5);
    const cover = await app.run(async (url: string) => {
      const answer = await new Promise<{ status: number; type: string }>((resolve) => {
        const request = new XMLHttpRequest();
        request.onload = () =>
          resolve({ status: request.status, type: request.getResponseHeader('content-type') ?? '' });
        request.onerror = () => resolve({ status: 0, type: '' });
        request.open('GET', url);
        request.send();
      });
      return answer;
    }, read.cover!);
    expect(cover).toMatchObject({ status: 200, type: 'image/png' });

    // The rows say which entries are unavailable, and one button removes them.
    const marks = () =>
      app.run(() =>
        [...document.querySelectorAll('[data-testid="queue-row"]')].map(
          (row) => row.querySelector('[data-testid="row-unavailable"]')?.textContent ?? null,
        ),
      );
    expect(await marks()).toEqual([null, null, 'לא זמין', 'לא זמין']);
    await clickButton('הסרת השירים שהקובץ שלהם לא נמצא מהתור (2)');
    await waitFor('the unavailable entries to go', async () =>
      (await activeQueue()).tracks.length === 2 ? true : null,
    );
    expect(await marks()).toEqual([null, null]);
    expect(await app.run(() => document.querySelector('[data-testid="remove-unavailable"]') === null)).toBe(true);

    // Exported and imported again, the entry gets its cover back.
    const again = path.join(elsewhere, 'again.json');
    await answerDialogs(again);
    await clickButton('ייצוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יוצאה בהצלחה!');
    await switchQueue(8);
    await answerDialogs(again);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יובאה בהצלחה!');
    await waitFor('the cover after the round trip', async () => ((await first()).cover ? true : null));
  });

  it('an M3U written in a legacy code page (Latin-1) imports like a UTF-8 one', async () => {
    const lists = path.join(dir, 'lists');
    const cafe = path.join(lists, 'Café tone.wav');
    copyFileSync(tones[0], cafe);
    const file = path.join(lists, 'latin1.m3u');
    writeFileSync(file, Buffer.from('#EXTM3U\n#EXTINF:4,Caf\xe9 tone\nCaf\xe9 tone.wav\n', 'latin1'));
    await switchQueue(6);
    await answerDialogs(file);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יובאה בהצלחה!');
    expect((await activeQueue()).tracks.map((t) => t.path)).toEqual([cafe]);
  });
});

describe('backup and restore', () => {
  type Full = Session & {
    settings: { getSnapshot(): Record<string, unknown>; update(patch: Record<string, unknown>): void };
    sound: { setEqSettings(eq: unknown): void };
    stats: {
      getSnapshot(): unknown;
      set(map: unknown): void;
      countPlay(path: string, now: number): void;
      setRating(path: string, rating: number): void;
    };
    bookmarks: { getSnapshot(): unknown; set(map: unknown): void; add(path: string, b: unknown): void };
    ruleLists: { getSnapshot(): unknown; set(lists: unknown[]): void; save(list: unknown): unknown };
    queues: Session['queues'] & { onRenameQueue(id: number, name: string): void; onClearQueue(): void };
  };
  const EQ = { enabled: true, bands: [4, 0, 0, 0, 0, 0, 0, 0, 0, -2], bassBoost: 20, trebleBoost: 0, preamp: 0 };

  /** The parts a backup holds, as the page has them now. */
  const parts = () =>
    app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Full;
      const st = s.settings.getSnapshot();
      return {
        queueNames: s.queues.getSnapshot().queues.map((q) => q.name),
        queuePaths: s.queues.getSnapshot().queues.map((q) => q.tracks.map((t) => t.path)),
        stats: s.stats.getSnapshot(),
        bookmarks: s.bookmarks.getSnapshot(),
        ruleLists: s.ruleLists.getSnapshot(),
        eq: st.eqSettings,
        general: [
          st.volume,
          st.isMuted,
          st.speed,
          st.pitch,
          st.exclusionEnabled,
          st.exclusionThreshold,
          st.crossfadeDuration,
          st.theme,
          st.lang,
          st.soundCheck,
          st.resumeSession,
        ],
        stored: ['tunova-lang', 'theme', 'tunova-track-stats', 'tunova-bookmarks', 'tunova-rule-lists'].map((k) =>
          (window as unknown as PageWindow).__tunovaRecords.getItem(k),
        ),
      };
    });

  /** The level and pitch of what plays, over 2.5 s, after what is on its way to the sink has played out. */
  async function heard() {
    await sleep(1500);
    const rec = await recordFor(2500);
    // Block by block, so an output drop-out of a loaded machine spoils a block, not the reading.
    const { frequency } = medianTone(rec);
    return { frequency, level: levelOver(rec, frequency, 0.3, 2.3, 0.1) };
  }

  it('a full backup restored onto changed settings brings every part back, and the engine plays at the restored volume and pitch', async () => {
    await app.run(
      (tone: string, eq: unknown) => {
        const s = (window as unknown as PageWindow).__tunovaPlayback as Full;
        s.queues.onRenameQueue(0, 'Backed up');
        s.stats.countPlay(tone, 1700000000000);
        s.stats.setRating(tone, 4);
        s.bookmarks.add(tone, { id: 'bookmark-1', timestamp: 12.5, note: 'Chorus', date: 1700000000000 });
        s.ruleLists.save({
          id: '',
          name: 'Rated',
          match: 'all',
          rules: [{ field: 'rating', op: 'greater', value: 3 }],
          order: null,
          limit: 10,
        });
        s.sound.setEqSettings(eq);
        s.settings.update({
          volume: 0.3,
          pitch: 2,
          theme: 'light',
          lang: 'en',
          exclusionThreshold: 45,
          crossfadeDuration: 5,
        });
        return true;
      },
      tones[0],
      EQ,
    );
    const saved = await parts();
    expect(saved.general).toEqual([0.3, false, 1, 2, true, 45, 5, 'light', 'en', false, false]);

    await clickButton('Settings');
    await waitFor('the backup card', () =>
      app.run(() => document.querySelector('[data-testid="backup-card"]') !== null),
    );
    const file = path.join(dir, 'tunova_backup.json');
    await answerDialogs(file);
    await clickButton('Full Backup');
    expect(await nextMessage()).toBe('Backup created successfully!');
    expect(await asked()).toEqual([
      { kind: 'save', suggestedName: 'tunova_backup.json', filters: [{ name: 'JSON Backup', extensions: ['json'] }] },
    ]);
    const written = JSON.parse(readFileSync(file, 'utf8')) as Record<string, Record<string, unknown>>;
    expect(Object.keys(written)).toEqual([
      'version',
      'timestamp',
      'queues',
      'trackStats',
      'bookmarks',
      'eqSettings',
      'general',
      'ruleLists',
    ]);
    expect(Object.keys(written.general)).toEqual([
      'volume',
      'isMuted',
      'speed',
      'pitch',
      'exclusionEnabled',
      'exclusionThreshold',
      'crossfadeDuration',
      'theme',
      'lang',
      'soundCheck',
      'resumeSession',
    ]);
    expect(written.queues).toHaveLength(20);

    // Everything changed, then a tone plays at the changed volume and pitch.
    await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Full;
      s.controller.pause();
      s.queues.onRenameQueue(0, 'Changed');
      s.queues.onSwitchQueue(4);
      s.queues.onClearQueue();
      s.queues.onSwitchQueue(0);
      s.stats.set({});
      s.bookmarks.set({});
      s.ruleLists.set([]);
      s.sound.setEqSettings({
        enabled: true,
        bands: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
        bassBoost: 0,
        trebleBoost: 0,
        preamp: 0,
      });
      s.settings.update({
        volume: 0.9,
        pitch: 0,
        theme: 'dark',
        lang: 'he',
        exclusionThreshold: 30,
        crossfadeDuration: 3,
      });
      s.queues.onPlayTrackAtIndex(0);
      return true;
    });
    await waitPlaying('tone 440');
    const before = await heard();
    expect(Math.abs(before.frequency - 440)).toBeLessThan(440 * 0.02);

    await answerDialogs(file);
    await clickButton('שחזור מלא');
    // The message speaks the restored language.
    expect(await nextMessage()).toBe('Settings and data restored successfully!');
    const restored = await parts();
    expect(restored).toEqual(saved);
    expect(restored.queueNames[0]).toBe('Backed up');
    expect(restored.ruleLists).toMatchObject([{ name: 'Rated', limit: 10 }]);
    expect(await app.run(() => document.querySelector('[data-testid="backup-card"] h3')?.textContent)).toBe(
      'Settings Backup & Restore',
    );
    // Playback went on through the restore.
    expect((await player()).name).toBe('tone 440');

    // Two semitones up, and the volume 0.3 against 0.9. The volume acts on the
    // player and again on the main gain, so the level falls by its square:
    // about -19 dB.
    const after = await heard();
    expect(Math.abs(after.frequency - 440 * 2 ** (2 / 12))).toBeLessThan(440 * 0.02);
    const dB = 20 * Math.log10(after.level / before.level);
    expect(dB).toBeGreaterThan(-22.5);
    expect(dB).toBeLessThan(-15.5);
  });
});

describe('drag and drop', () => {
  it('a folder dropped on the window joins the active queue with real paths and plays after a restart', async () => {
    const album = path.join(tempDir('drop'), 'Dropped Album');
    mkdirSync(path.join(album, 'CD1'), { recursive: true });
    const tone = makeTone(path.join(album, 'CD1'), WAV, SECONDS, 770);
    // Shorter than the short-track filter's 30 s: left out.
    makeTone(album, WAV, 5, 880);
    writeFileSync(path.join(album, 'notes.txt'), 'not audio');
    // An empty queue with nothing playing: the first dropped track starts at once.
    await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Session & {
        settings: { update(patch: Record<string, unknown>): void };
      };
      s.settings.update({ exclusionEnabled: true, exclusionThreshold: 30 });
      s.controller.pause();
      s.queues.onSwitchQueue(5);
      return true;
    });
    await app.drop((await app.mainWindow()).id, [album]);
    const dropped = await waitFor('the dropped track in queue 6', async () => {
      const q = await activeQueue();
      return q.id === 5 && q.tracks.length > 0 ? q.tracks : null;
    });
    expect(dropped).toHaveLength(1);
    // The album reads "Dropped Files" until the tags read at the first play (the file has none) say "Unknown Album".
    expect(dropped[0]).toMatchObject({ name: 'tone 770', artist: 'Unknown Artist', path: tone, hasFile: false });
    expect(dropped[0].id).toMatch(/^drop-\d+-0\.\d+-tone 770\.wav$/);
    expect(dropped[0].duration).toBeCloseTo(SECONDS, 0);
    await waitPlaying('tone 770');

    await quitThroughTray(app);
    await launch();
    await switchQueue(5);
    const after = await waitFor('the stored queue 6', async () => {
      const q = await activeQueue();
      return q.tracks.length > 0 ? q.tracks : null;
    });
    expect(after.map((t) => [t.id, t.path])).toEqual([[dropped[0].id, tone]]);
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.onPlayTrackAtIndex(0);
      return true;
    });
    const playing = await waitPlaying('tone 770');
    expect(playing.path).toBe(tone);
  });
});
