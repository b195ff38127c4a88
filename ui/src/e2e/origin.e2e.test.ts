// The app's one origin: local media files by absolute path (whole and by
// Range, never a range past the end), Ogg decoded to WAV with its true length,
// nothing but regular media files, and a page that cannot be navigated away,
// run scripts from elsewhere or send requests to other addresses.
import { copyFileSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { PageWindow } from './harness/app';
import { TONE_FORMATS, TONE_SECONDS, makePng, makeTone, tempDir } from './harness/fixtures';
import { shareRestartingApp } from './harness/shared';

interface Fetched {
  status: number;
  type: string | null;
  contentRange: string | null;
  length: number;
  hash: number;
  head: number[];
}

/** FNV-1a over bytes; the page computes the same so no large buffer crosses over. */
function fnv(bytes: Uint8Array): number {
  let h = 0x811c9dc5;
  for (const b of bytes) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h;
}

// A request that brings the program down fails its own test; the tests after
// it get a fresh program.
const shared = shareRestartingApp();
let dir: string;

beforeAll(async () => {
  dir = tempDir('origin');
});

/** GET `address` from the page with XHR (fetch cannot read custom schemes in this engine). */
function xhr(address: string, range?: string): Promise<Fetched> {
  return shared.app.run(
    (url: string, rangeHeader: string | null) =>
      new Promise<Fetched>((resolve) => {
        const req = new XMLHttpRequest();
        try {
          req.open('GET', url);
        } catch {
          // The engine refuses to request an address it deems invalid.
          resolve({ status: -2, type: null, contentRange: null, length: 0, hash: 0, head: [] });
          return;
        }
        req.responseType = 'arraybuffer';
        if (rangeHeader) req.setRequestHeader('Range', rangeHeader);
        req.onload = () => {
          const bytes = new Uint8Array(req.response as ArrayBuffer);
          let h = 0x811c9dc5;
          for (const b of bytes) h = Math.imul(h ^ b, 0x01000193) >>> 0;
          resolve({
            status: req.status,
            type: req.getResponseHeader('Content-Type'),
            contentRange: req.getResponseHeader('Content-Range'),
            length: bytes.length,
            hash: h,
            head: Array.from(bytes.slice(0, 44)),
          });
        };
        req.onerror = () => resolve({ status: -1, type: null, contentRange: null, length: 0, hash: 0, head: [] });
        req.send();
      }),
    address,
    range ?? null,
  );
}

/** A file of the user's that is no media, in a folder of its own. */
function secret(name: string, text: string): string {
  const file = path.join(tempDir('private'), name);
  writeFileSync(file, text);
  return file;
}

function linkTo(target: string, name: string): string {
  const link = path.join(tempDir('links'), name);
  symlinkSync(target, link);
  return link;
}

const fileUrl = (p: string) =>
  shared.app.run((q: string) => (window as unknown as PageWindow).__tunovaHost.fileUrl(q), p);
const mediaUrl = (p: string) =>
  shared.app.run((q: string) => (window as unknown as PageWindow).__tunovaHost.mediaUrl(q), p);

describe('local files', () => {
  it('serves a file byte for byte under a path with Hebrew, spaces, "#" and "%"', async () => {
    const sub = path.join(dir, 'תיקייה #2', '100% done');
    mkdirSync(sub, { recursive: true });
    const wav = TONE_FORMATS.find((f) => f.ext === 'wav');
    if (!wav) throw new Error('no WAV format');
    const file = makeTone(sub, wav, 1);
    const bytes = readFileSync(file);
    const got = await xhr(await fileUrl(file));
    expect(got).toMatchObject({ status: 200, length: bytes.length, hash: fnv(bytes) });
    expect(got.type).toMatch(/^audio\/(x-)?wav/);
  });

  it.each([
    ['a middle range', 'bytes=1000-1999', 1000, 2000],
    ['an open-ended range', 'bytes=5000-', 5000, Infinity],
    ['the last 100 bytes', 'bytes=-100', -100, Infinity],
  ])('answers %s with 206 and exactly those bytes', async (_label, range, from, to) => {
    const file = path.join(dir, 'ranged.mp3');
    const bytes = Buffer.alloc(20000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919) & 0xff;
    writeFileSync(file, bytes);
    const slice = from < 0 ? bytes.subarray(bytes.length + from) : bytes.subarray(from, Math.min(to, bytes.length));
    const got = await xhr(await fileUrl(file), range);
    expect(got).toMatchObject({ status: 206, length: slice.length, hash: fnv(slice) });
  });

  // Unsatisfiable: a start at or past the end (a file that got shorter while
  // playing, or any script of the page), and an empty suffix.
  it.each([
    ['a start exactly at the end', 'bytes=20000-'],
    ['a start far past the end', 'bytes=999999-'],
    ['a closed range past the end', 'bytes=20000-20010'],
    ['a start past the end, spelled loosely', 'BYTES = +30000 -'],
    ['any start of an empty file', 'bytes=0-', 0],
  ])('refuses %s without harm to the program', async (_label, range, size = 20000) => {
    const file = path.join(dir, `short ${size}.mp3`);
    writeFileSync(file, Buffer.alloc(size, 1));
    const got = await xhr(await fileUrl(file), range);
    expect(shared.app.running, 'the program is still running').toBe(true);
    expect(got.status === 200 || got.status === 206, JSON.stringify(got)).toBe(false);
    // Still serving afterwards.
    expect((await xhr(await fileUrl(file))).status).toBe(200);
  });

  it.each([
    ['the last byte', 'bytes=19999-', 19999, 20000, 206],
    ['the first byte', 'bytes=0-0', 0, 1, 206],
    ['an end past the end (cut to the end)', 'bytes=18000-999999', 18000, 20000, 206],
    ['a suffix longer than the file (the whole file)', 'bytes=-999999', 0, 20000, 206],
    ['a suffix with a plus sign', 'bytes=-+10', 19990, 20000, 206],
    ['an empty suffix (ignored: the whole file)', 'bytes=-0', 0, 20000, 200],
    ['a list of ranges (ignored: the whole file)', 'bytes=0-1,30000-', 0, 20000, 200],
    ['a reversed range (ignored: the whole file)', 'bytes=100-50', 0, 20000, 200],
    ['a malformed header (ignored: the whole file)', 'bytes=abc', 0, 20000, 200],
    ['another unit (ignored: the whole file)', 'items=0-5', 0, 20000, 200],
  ])('answers %s with the right bytes', async (_label, range, from, to, status) => {
    const file = path.join(dir, 'edges.mp3');
    const bytes = Buffer.alloc(20000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31) & 0xff;
    writeFileSync(file, bytes);
    const slice = bytes.subarray(from, to);
    const got = await xhr(await fileUrl(file), range);
    expect(got).toMatchObject({ status, length: slice.length, hash: fnv(slice) });
  });

  it('refuses a range past the end of a page file too', async () => {
    const got = await xhr('tunova://app/index.html', 'bytes=999999-');
    expect(shared.app.running, 'the program is still running').toBe(true);
    expect(got.status === 200 || got.status === 206, JSON.stringify(got)).toBe(false);
  });

  it.each(TONE_FORMATS)('labels $name as audio', async (format) => {
    const file = makeTone(dir, format, 0.5);
    const got = await xhr(await fileUrl(file), 'bytes=0-99');
    expect(got.type, file).toMatch(/^audio\//);
  });

  it.each([
    ['a folder', () => dir],
    ['a missing file', () => path.join(dir, 'missing.mp3')],
  ])('serves nothing for %s', async (_label, target) => {
    const got = await xhr(await fileUrl(target()));
    expect(got.status === 200 || got.status === 206, JSON.stringify(got)).toBe(false);
  });
});

describe('only media files', () => {
  it.each([
    ['the process environment', () => '/proc/self/environ'],
    ['a key file', () => secret('id_ed25519', 'PRIVATE KEY')],
    ['a text file', () => secret('notes.txt', 'private notes')],
    ['a link named like a track to a key file', () => linkTo(secret('id_rsa', 'PRIVATE KEY'), 'song.mp3')],
  ])('refuses %s', async (_label, target) => {
    const got = await xhr(await fileUrl(target()));
    expect(got.status === 200 || got.status === 206, JSON.stringify(got)).toBe(false);
  });

  // The engine already refuses such an address in the page; the handler
  // refuses a NUL too, should one reach it.
  it('refuses a path with a NUL, which would name another file', async () => {
    const file = secret('hostname', 'private');
    const address = `${await fileUrl(file)}%00.mp3`;
    const got = await xhr(address);
    expect(got.status === 200 || got.status === 206, JSON.stringify(got)).toBe(false);
  });

  it('decodes only Ogg files', async () => {
    const ogg = TONE_FORMATS.find((f) => f.ext === 'ogg');
    if (!ogg) throw new Error('no Ogg format');
    const renamed = path.join(tempDir('renamed'), 'vorbis.txt');
    copyFileSync(makeTone(dir, ogg, 0.5), renamed);
    const decoded = (await fileUrl(renamed)).replace('/file/', '/decoded/');
    const got = await xhr(decoded);
    expect(got.status === 200 || got.status === 206, JSON.stringify(got)).toBe(false);
  });

  it('serves lyrics beside a track', async () => {
    const file = path.join(dir, 'song.lrc');
    writeFileSync(file, '[00:01.00]line');
    const got = await xhr(await fileUrl(file));
    expect(got).toMatchObject({ status: 200, length: Buffer.byteLength('[00:01.00]line') });
  });

  it('serves a folder cover as the raster picture its bytes are, and nothing else under a picture name', async () => {
    const png = makePng(path.join(dir, 'cover.jpg'));
    expect(await xhr(await fileUrl(path.join(dir, 'cover.jpg')))).toMatchObject({
      status: 200,
      type: 'image/png',
      length: png.length,
    });
    for (const [name, text] of [
      ['folder.jpg', 'not really a picture'],
      ['front.png', '<svg xmlns="http://www.w3.org/2000/svg"><script>parent.leak=1</script></svg>'],
      ['back.gif', '<html><script>parent.leak=1</script></html>'],
    ]) {
      writeFileSync(path.join(dir, name), text);
      const got = await xhr(await fileUrl(path.join(dir, name)));
      expect(got.status === 200 || got.status === 206, `${name}: ${JSON.stringify(got)}`).toBe(false);
    }
  });
});

describe('requests of scripts', () => {
  it('reach the app itself but no other web address', async () => {
    const server = createServer((_req, res) => {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('leaked');
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address() as AddressInfo;
    try {
      const outside = await xhr(`http://127.0.0.1:${port}/collect?data=secret`);
      expect(outside.status).toBe(-1);
      expect((await xhr('tunova://app/index.html')).status).toBe(200);
    } finally {
      server.close();
    }
  });
});

describe('Ogg decoded to WAV', () => {
  it('has a WAV header with the true length, and ranges agree with the whole', async () => {
    const ogg = TONE_FORMATS.find((f) => f.ext === 'ogg');
    if (!ogg) throw new Error('no Ogg format');
    const file = makeTone(dir, ogg);
    const address = await mediaUrl(file);
    // Only where the engine cannot play Ogg itself does the page get the decoded address.
    const direct = await fileUrl(file);
    const enginePlaysOgg = await shared.app.run(
      () => (window as unknown as { __tunovaHost: { enginePlaysOgg?: boolean } }).__tunovaHost.enginePlaysOgg === true,
    );
    if (enginePlaysOgg) {
      expect(address).toBe(direct);
      return;
    }
    expect(address).not.toBe(direct);
    const whole = await xhr(address);
    expect(whole.status).toBe(200);
    const head = Buffer.from(whole.head);
    expect(head.toString('latin1', 0, 4)).toBe('RIFF');
    expect(head.toString('latin1', 8, 12)).toBe('WAVE');
    expect(head.readUInt32LE(4) + 8).toBe(whole.length);
    const channels = head.readUInt16LE(22);
    const rate = head.readUInt32LE(24);
    const bytesPerFrame = head.readUInt16LE(32);
    expect(head.toString('latin1', 36, 40)).toBe('data');
    const seconds = head.readUInt32LE(40) / (rate * bytesPerFrame);
    expect(channels).toBe(2);
    expect(Math.abs(seconds - TONE_SECONDS)).toBeLessThan(0.05);

    // Ranges (as a media element asks when seeking) are those bytes of the whole.
    for (const [from, to] of [
      [Math.floor(whole.length / 2), whole.length - 1],
      [44, 44 + 4095],
      [whole.length - 10, whole.length - 1],
    ]) {
      const compared = await shared.app.run(
        (url: string, start: number, end: number) => {
          const get = (range: string | null) =>
            new Promise<{ status: number; bytes: Uint8Array }>((resolve, reject) => {
              const req = new XMLHttpRequest();
              req.open('GET', url);
              req.responseType = 'arraybuffer';
              if (range) req.setRequestHeader('Range', range);
              req.onload = () => resolve({ status: req.status, bytes: new Uint8Array(req.response as ArrayBuffer) });
              req.onerror = () => reject(new Error(`cannot read ${url}`));
              req.send();
            });
          return Promise.all([get(null), get(`bytes=${start}-${end}`)]).then(([all, part]) => ({
            status: part.status,
            length: part.bytes.length,
            same: part.bytes.every((b, i) => b === all.bytes[start + i]),
          }));
        },
        address,
        from,
        to,
      );
      expect(compared, `bytes ${from}-${to}`).toEqual({ status: 206, length: to - from + 1, same: true });
    }
  });
});

describe('the page stays the app', () => {
  it('runs no inline script and no eval', async () => {
    const result = await shared.app.run(() => {
      const w = window as unknown as PageWindow;
      const script = document.createElement('script');
      script.textContent = 'window.__e2eInline = true';
      document.head.appendChild(script);
      let evalRan = false;
      try {
        evalRan = (0, eval)('true') === true;
      } catch {
        evalRan = false;
      }
      return { inline: w.__e2eInline === true, evalRan };
    });
    expect(result).toEqual({ inline: false, evalRan: false });
  });

  it('is not navigated away, by a script or by a link', async () => {
    const before = await shared.app.run(() => {
      (window as unknown as PageWindow).__e2eStay = 'still here';
      return location.href;
    });
    await shared.app.run(() => {
      location.href = 'https://example.invalid/elsewhere';
    });
    await shared.app.run(() => {
      const a = document.createElement('a');
      a.href = 'https://example.invalid/link';
      a.target = '_blank';
      document.body.appendChild(a);
      a.click();
      a.remove();
    });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const after = await shared.app.run(() => ({
      href: location.href,
      stay: (window as unknown as PageWindow).__e2eStay,
    }));
    expect(after).toEqual({ href: before, stay: 'still here' });
  });
});
