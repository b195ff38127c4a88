// Live streams served on 127.0.0.1 for the radio and stream-entry tests. The
// real addresses cannot be reached from the test machine, so the program is
// started with a host-resolver rule that sends their hosts to this server
// (and with certificate errors ignored, since the stations speak HTTPS and
// this server's certificate is made on the spot; a plain HTTP server stands
// for the many streams that speak HTTP). Nothing in the program knows about
// it.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createServer as createHttpServer, type Server as HttpServer, type ServerResponse } from 'node:http';
import { createServer, type Server as HttpsServer } from 'node:https';
import type { Socket } from 'node:net';
import path from 'node:path';

/** What the server answers at a path. */
export type Route =
  /** A plain audio stream: the file's bytes, with no length, as an Icecast server sends them. */
  | { kind: 'stream'; file: string; type: string }
  /**
   * A live HLS playlist over a folder of segments ("seg000.ts"…, each
   * `segmentSeconds` long): a window of `window` segments that moves on with
   * the clock from the first request, as a live broadcast's does.
   */
  | { kind: 'hls'; dir: string; segmentSeconds: number; window: number }
  /** Answers with headers, then sends nothing: a station that stalls. */
  | { kind: 'stall'; type: string };

function ffmpeg(args: string[]): void {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-nostdin', '-y', ...args], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
}

/** A tone of `seconds` cut into MPEG-TS segments with AAC audio, in `dir` ("seg000.ts"…). */
export function makeHlsSegments(dir: string, hz: number, seconds: number, segmentSeconds: number): void {
  ffmpeg([
    '-f',
    'lavfi',
    '-i',
    `aevalsrc=0.5*sin(2*PI*${hz}*t):sample_rate=44100:duration=${seconds}`,
    '-ac',
    '2',
    '-c:a',
    'aac',
    '-b:a',
    '128k',
    '-f',
    'hls',
    '-hls_time',
    String(segmentSeconds),
    '-hls_list_size',
    '0',
    '-hls_segment_filename',
    path.join(dir, 'seg%03d.ts'),
    path.join(dir, 'index.m3u8'),
  ]);
}

/** A self-signed certificate for the server (the program is told to ignore certificate errors). */
function makeCertificate(dir: string): { key: Buffer; cert: Buffer } {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync(
    'openssl',
    [
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-days',
      '1',
      '-subj',
      '/CN=stations.test',
      '-keyout',
      key,
      '-out',
      cert,
    ],
    {
      stdio: ['ignore', 'ignore', 'pipe'],
    },
  );
  return { key: readFileSync(key), cert: readFileSync(cert) };
}

export class StreamServer {
  /** Requests seen, by path. */
  readonly requests = new Map<string, number>();
  private readonly sockets = new Set<Socket>();
  private hlsStart = new Map<string, number>();

  private constructor(
    private readonly server: HttpServer | HttpsServer,
    readonly port: number,
  ) {}

  /** Serves `routes` over HTTPS, or over plain HTTP when `plain` is set (as many Icecast servers speak). */
  static async start(dir: string, routes: Record<string, Route>, plain = false): Promise<StreamServer> {
    const server: HttpServer | HttpsServer = plain ? createHttpServer() : createServer(makeCertificate(dir));
    let self: StreamServer | null = null;
    server.on('connection', (socket: Socket) => {
      self?.sockets.add(socket);
      socket.on('close', () => self?.sockets.delete(socket));
    });
    server.on('request', (req, res) => {
      const url = new URL(req.url ?? '/', 'https://stations.test');
      self?.requests.set(url.pathname, (self.requests.get(url.pathname) ?? 0) + 1);
      self?.answer(url.pathname, routes, res);
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const address = server.address();
    const port = typeof address === 'object' && address ? address.port : 0;
    self = new StreamServer(server, port);
    return self;
  }

  private answer(pathname: string, routes: Record<string, Route>, res: ServerResponse): void {
    // Cross-origin reads (hls.js loads by XHR from the app's origin) are allowed, as a public station's are.
    res.setHeader('Access-Control-Allow-Origin', '*');
    const route = routes[pathname];
    if (route?.kind === 'stream') {
      res.writeHead(200, { 'Content-Type': route.type, 'Cache-Control': 'no-cache' });
      res.end(readFileSync(route.file));
      return;
    }
    if (route?.kind === 'stall') {
      res.writeHead(200, { 'Content-Type': route.type, 'Cache-Control': 'no-cache' });
      res.flushHeaders();
      return;
    }
    if (route?.kind === 'hls') {
      res.writeHead(200, { 'Content-Type': 'application/vnd.apple.mpegurl', 'Cache-Control': 'no-cache' });
      res.end(this.livePlaylist(pathname, route));
      return;
    }
    // A segment of an HLS route: looked up beside its playlist.
    for (const [playlist, other] of Object.entries(routes)) {
      if (other.kind !== 'hls' || path.posix.dirname(playlist) !== path.posix.dirname(pathname)) continue;
      const name = path.posix.basename(pathname);
      if (/^seg\d{3}\.ts$/.test(name) && readdirSync(other.dir).includes(name)) {
        res.writeHead(200, { 'Content-Type': 'video/mp2t' });
        res.end(readFileSync(path.join(other.dir, name)));
        return;
      }
    }
    res.writeHead(404);
    res.end();
  }

  private livePlaylist(pathname: string, route: Extract<Route, { kind: 'hls' }>): string {
    // The segments and their lengths as ffmpeg wrote them.
    const written = readFileSync(path.join(route.dir, 'index.m3u8'), 'utf8').split('\n');
    const segments: { name: string; extinf: string }[] = [];
    written.forEach((line, i) => {
      if (line.startsWith('#EXTINF:')) segments.push({ extinf: line, name: written[i + 1].trim() });
    });
    const start = this.hlsStart.get(pathname) ?? Date.now();
    this.hlsStart.set(pathname, start);
    const elapsed = Math.floor((Date.now() - start) / 1000 / route.segmentSeconds);
    const first = Math.min(elapsed, Math.max(0, segments.length - route.window));
    const target =
      written.find((line) => line.startsWith('#EXT-X-TARGETDURATION:')) ??
      `#EXT-X-TARGETDURATION:${route.segmentSeconds}`;
    const lines = ['#EXTM3U', '#EXT-X-VERSION:3', target, `#EXT-X-MEDIA-SEQUENCE:${first}`];
    for (const { extinf, name } of segments.slice(first, first + route.window)) lines.push(extinf, name);
    return `${lines.join('\n')}\n`;
  }

  /** A host-resolver rule sending each host to this server. */
  resolverRule(hosts: string[]): string {
    return hosts.map((host) => `MAP ${host} 127.0.0.1:${this.port}`).join(',');
  }

  async close(): Promise<void> {
    for (const socket of this.sockets) socket.destroy();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }
}
