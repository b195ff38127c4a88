// What the window shows in a region, pixel by pixel: a screenshot of the page
// cropped and decoded to RGB by ffmpeg (the harness has no image decoder of
// its own).
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import type { DesktopApp } from './app';
import { tempDir } from './fixtures';

const run = promisify(execFile);

export interface Region {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The RGB triples of a region of the page, row by row. */
export async function regionPixels(app: DesktopApp, region: Region): Promise<Buffer> {
  const file = path.join(tempDir('pixels'), 'shot.png');
  await app.screenshot(file);
  const r = {
    x: Math.max(0, Math.floor(region.x)),
    y: Math.max(0, Math.floor(region.y)),
    width: Math.max(1, Math.ceil(region.width)),
    height: Math.max(1, Math.ceil(region.height)),
  };
  const { stdout } = await run(
    'ffmpeg',
    [
      '-v',
      'error',
      '-i',
      file,
      '-vf',
      `crop=${r.width}:${r.height}:${r.x}:${r.y}`,
      '-f',
      'rawvideo',
      '-pix_fmt',
      'rgb24',
      'pipe:1',
    ],
    { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 },
  );
  return stdout;
}

/** How many pixels of the region are near white (each channel above `floor`). */
export async function nearWhitePixels(app: DesktopApp, region: Region, floor = 225): Promise<number> {
  const rgb = await regionPixels(app, region);
  let count = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) if (rgb[i] > floor && rgb[i + 1] > floor && rgb[i + 2] > floor) count++;
  return count;
}
