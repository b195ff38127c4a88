// Stream addresses the radio player understands.

/** Whether `url` is an HLS playlist (`.m3u8`), which plays through hls.js rather than the element itself. */
export function isHlsAddress(url: string): boolean {
  const path = url.split(/[?#]/, 1)[0];
  return path.toLowerCase().endsWith('.m3u8');
}
