// Finds out at start-up whether the web engine can play Ogg Vorbis itself.
// canPlayType alone is not enough: some engine builds claim support and then
// refuse every file, so a tiny file from the host is actually played (muted).

export interface ProbeMedia {
  muted: boolean;
  preload: string;
  src: string;
  readonly currentTime: number;
  canPlayType(type: string): string;
  play(): Promise<void>;
  pause(): void;
  removeAttribute(name: string): void;
  load(): void;
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
}

export function probeOggPlayback(
  url: string,
  timeoutMs = 3000,
  createMedia: () => ProbeMedia = () => new Audio(),
): Promise<boolean> {
  return new Promise((resolve) => {
    const media = createMedia();
    if (media.canPlayType('audio/ogg; codecs="vorbis"') === '') {
      resolve(false);
      return;
    }
    let settled = false;
    const onError = () => finish(false);
    const onEnded = () => finish(true);
    const onTime = () => {
      if (media.currentTime > 0) finish(true);
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    function finish(playable: boolean) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      media.removeEventListener('error', onError);
      media.removeEventListener('ended', onEnded);
      media.removeEventListener('timeupdate', onTime);
      media.pause();
      media.removeAttribute('src');
      media.load();
      resolve(playable);
    }
    media.addEventListener('error', onError);
    media.addEventListener('ended', onEnded);
    media.addEventListener('timeupdate', onTime);
    media.muted = true;
    media.preload = 'auto';
    media.src = url;
    media.play().catch(() => finish(false));
  });
}
