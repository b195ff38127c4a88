// The page's content-security policy lets scripts connect only to the app's
// own origin (and local blob:/data: addresses) and to the hosts of the HLS
// radio stations, whose playlists and segments hls.js loads by XHR; media
// elements open the app's addresses and http(s) streams, the stations' and
// those a playlist, the command line or the media controls name.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { isHlsAddress } from '../../audio/streams';
import { STATIONS } from './stations';

function policyOfPage(): Map<string, string[]> {
  const html = readFileSync(path.resolve(__dirname, '../../../index.html'), 'utf8');
  const meta = /http-equiv="Content-Security-Policy"\s+content="([^"]*)"/.exec(html);
  if (!meta) throw new Error('index.html has no Content-Security-Policy');
  return new Map(
    meta[1]
      .split(';')
      .map((directive) => directive.trim().split(/\s+/))
      .filter((words) => words[0])
      .map(([name, ...sources]) => [name, sources]),
  );
}

describe('content-security policy', () => {
  it('connects to the app, local addresses and the origins of the HLS stations, nothing else', () => {
    const hlsOrigins = [...new Set(STATIONS.filter((s) => isHlsAddress(s.url)).map((s) => new URL(s.url).origin))];
    expect(hlsOrigins.length).toBeGreaterThan(0);
    expect(policyOfPage().get('connect-src')?.sort()).toEqual(["'self'", 'blob:', 'data:', ...hlsOrigins].sort());
  });

  it('plays media from the app, local addresses and http(s) streams of any host, nothing else', () => {
    expect(policyOfPage().get('media-src')?.sort()).toEqual(["'self'", 'blob:', 'data:', 'http:', 'https:'].sort());
  });

  // Media's sources are pinned exactly above.
  it('has no catch-all source for connections', () => {
    const policy = policyOfPage();
    for (const directive of ['connect-src', 'default-src']) {
      for (const wide of ['*', 'http:', 'https:', 'ws:', 'wss:'])
        expect(policy.get(directive) ?? [], directive).not.toContain(wide);
    }
  });
});

describe('stations', () => {
  it('are the seven stations in display order, each with a web address', () => {
    expect(STATIONS.map((s) => s.id)).toEqual([
      'kcm',
      'kol-chai',
      'kol-play',
      'kol-barama',
      'geula-fm',
      'moreshet',
      'jewish-music-stream',
    ]);
    for (const station of STATIONS) expect(new URL(station.url).protocol, station.id).toMatch(/^https?:$/);
    expect(STATIONS.filter((s) => isHlsAddress(s.url)).map((s) => s.id)).toEqual(['moreshet']);
  });
});
