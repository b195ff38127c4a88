// Addresses of the app's one origin. The host serves local files by absolute
// path under /file/ (byte for byte, with Range), Ogg files decoded to WAV
// under /decoded/ and the pictures embedded in audio files under /cover/; every path segment is encodeURIComponent-ed, so spaces,
// "#", "%" and any script survive the trip.
import { isOggExtension } from './audioFiles';

export const APP_ORIGIN = 'tunova://app';
export const OGG_PROBE_URL = `${APP_ORIGIN}/probe/vorbis.ogg`;

const WINDOWS_DRIVE = /^[A-Za-z]:[\\/]/;

/** The address of `path` under `prefix` ("file", "decoded" or "cover"). */
export function localAddress(path: string, prefix: 'file' | 'decoded' | 'cover' = 'file'): string {
  // Windows paths travel with forward slashes; the drive is the first segment.
  const normal = WINDOWS_DRIVE.test(path) ? path.replace(/\\/g, '/') : path;
  const segments = normal.split('/').filter((segment) => segment.length > 0);
  return `${APP_ORIGIN}/${prefix}/${segments.map(encodeURIComponent).join('/')}`;
}

/**
 * The address of the picture embedded in the audio file at `path`. The
 * version only makes the address differ when the file has changed (the host
 * finds the file by its path alone), so a cached old picture is not shown.
 */
export function coverAddress(path: string, version: string): string {
  return `${localAddress(path, 'cover')}?v=${encodeURIComponent(version)}`;
}

/**
 * Whether `path` names an Ogg file that may hold Vorbis (by extension), which
 * may need decoding. ".opus" files are not among them: the engine plays Opus
 * itself (the host would decode them too if asked).
 */
export function isOggPath(path: string): boolean {
  const name = path.split(/[\\/]/).pop() ?? '';
  const dot = name.lastIndexOf('.');
  return dot > 0 && isOggExtension(name.slice(dot + 1));
}

/** The address a media element should play: decoded WAV for Ogg when the engine cannot play it. */
export function mediaAddress(path: string, enginePlaysOgg: boolean): string {
  return !enginePlaysOgg && isOggPath(path) ? localAddress(path, 'decoded') : localAddress(path, 'file');
}
