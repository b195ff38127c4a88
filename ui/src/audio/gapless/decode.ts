// Decoding a whole track into memory for gapless playing, cut to its music
// (trim.ts): what the file states as encoder delay and padding is dropped.
import { musicSpan, readGaplessInfo } from './trim';

/** Decodes `bytes` on `ctx` (at its rate) and cuts the result to the music the file states. */
export async function decodeMusic(ctx: BaseAudioContext, bytes: ArrayBuffer): Promise<AudioBuffer> {
  // The decoder takes the bytes over, so the headers are read first.
  const info = readGaplessInfo(new Uint8Array(bytes));
  const decoded = await ctx.decodeAudioData(bytes);
  const [start, end] = musicSpan(decoded.length, decoded.sampleRate, info);
  if (start === 0 && end === decoded.length) return decoded;
  const cut = ctx.createBuffer(decoded.numberOfChannels, end - start, decoded.sampleRate);
  for (let ch = 0; ch < decoded.numberOfChannels; ch++) {
    cut.copyToChannel(decoded.getChannelData(ch).subarray(start, end), ch);
  }
  return cut;
}

/**
 * Reads a source's bytes: a file object directly, an address by a request
 * (the page's engine cannot `fetch` the local-file scheme, a request can).
 */
export function readSourceBytes(source: string | Blob): Promise<ArrayBuffer> {
  if (typeof source !== 'string') return source.arrayBuffer();
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', source);
    request.responseType = 'arraybuffer';
    request.onload = () => {
      if (request.status === 0 || (request.status >= 200 && request.status < 300))
        resolve(request.response as ArrayBuffer);
      else reject(new Error(`Could not read ${source}: ${request.status}`));
    };
    request.onerror = () => reject(new Error(`Could not read ${source}`));
    request.send();
  });
}
