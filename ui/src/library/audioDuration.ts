// The length of a dropped file, learned the way the page learns it for
// playback: a detached audio element loads the file's metadata. It never
// fails; every problem, and a file that says nothing within 1.5 seconds,
// gives 0, which the page treats as an unknown length.

export const DURATION_PROBE_TIMEOUT_MS = 1500;

/** The part of an audio element the probe uses. */
export interface DurationProbeMedia {
  preload: string;
  src: string;
  readonly duration: number;
  addEventListener(type: 'loadedmetadata' | 'error', listener: () => void): void;
  removeEventListener(type: 'loadedmetadata' | 'error', listener: () => void): void;
  removeAttribute(name: string): void;
  load(): void;
}

export interface DurationProbeDeps {
  createMedia?: () => DurationProbeMedia;
  createObjectUrl?: (blob: Blob) => string;
  revokeObjectUrl?: (url: string) => void;
  timeoutMs?: number;
}

/**
 * Seconds of audio in the file, or 0 when unknown. A length the element
 * cannot state as a finite number (a stream-like file reports Infinity) also
 * counts as unknown. The first outcome counts; the element lets go of the
 * file and its temporary address is released in every case.
 */
export function getAudioDuration(file: Blob, deps: DurationProbeDeps = {}): Promise<number> {
  const createMedia = deps.createMedia ?? (() => new Audio());
  const createObjectUrl = deps.createObjectUrl ?? ((blob: Blob) => URL.createObjectURL(blob));
  const revokeObjectUrl = deps.revokeObjectUrl ?? ((url: string) => URL.revokeObjectURL(url));
  return new Promise((resolve) => {
    let url: string;
    let media: DurationProbeMedia;
    try {
      url = createObjectUrl(file);
    } catch {
      resolve(0);
      return;
    }
    try {
      media = createMedia();
    } catch {
      revokeObjectUrl(url);
      resolve(0);
      return;
    }
    let settled = false;
    const finish = (seconds: number): void => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      media.removeEventListener('loadedmetadata', onMetadata);
      media.removeEventListener('error', onError);
      try {
        media.removeAttribute('src');
        media.load();
      } catch {
        // The element is dropped either way; the address is released below.
      }
      revokeObjectUrl(url);
      resolve(seconds);
    };
    const onMetadata = (): void => {
      const seconds = media.duration;
      finish(Number.isFinite(seconds) && seconds > 0 ? seconds : 0);
    };
    const onError = (): void => finish(0);
    const timer = setTimeout(() => finish(0), deps.timeoutMs ?? DURATION_PROBE_TIMEOUT_MS);
    media.addEventListener('loadedmetadata', onMetadata);
    media.addEventListener('error', onError);
    try {
      media.preload = 'metadata';
      media.src = url;
    } catch {
      finish(0);
    }
  });
}
