import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { currentLineIndex, MAX_LYRIC_LINES, parseLrc, type LyricLine } from './lrc';

describe('parseLrc', () => {
  it.each<[string, string, LyricLine[]]>([
    ['a tag with hundredths', '[00:12.34]Hello', [{ time: 12.34, text: 'Hello' }]],
    ['a tag without hundredths and no words', '[01:02]', [{ time: 62, text: '' }]],
    [
      'several tags on one line',
      '[00:10.00][00:50.00]Chorus',
      [
        { time: 10, text: 'Chorus' },
        { time: 50, text: 'Chorus' },
      ],
    ],
    ['a tag in the middle of the words', 'Oh [00:03.50] yeah', [{ time: 3.5, text: 'Oh  yeah' }]],
    [
      'surrounding white space of the line and of the words',
      '  \t[00:01.00]   Hi there  ',
      [{ time: 1, text: 'Hi there' }],
    ],
    ['three-digit fractions and one-digit minutes', '[00:12.345]Text\n[1:02.00]Text\n[00:1.00]Text\n[00:01.5]Text', []],
    ['header tags and untagged words', '[ar:Someone]\n[ti:Song]\nplain words\n\n   \n', []],
    ['tags are removed once, in one pass', '[0[00:01.00]0:02]x', [{ time: 1, text: '[00:02]x' }]],
    [
      'a malformed tag beside a good one stays in the text',
      '[00:12.345][00:05.00]Mixed',
      [{ time: 5, text: '[00:12.345]Mixed' }],
    ],
    [
      'Windows line endings',
      '[00:02.00]Two\r\n[00:01.00]One\r\n',
      [
        { time: 1, text: 'One' },
        { time: 2, text: 'Two' },
      ],
    ],
    ['non-ASCII digits are not digits', '[٠٠:٠١]Arabic digits', []],
    ['Hebrew words', '[00:07.25]שלום עולם', [{ time: 7.25, text: 'שלום עולם' }]],
    ['the largest time a tag can hold', '[99:59.99]End', [{ time: 5999.99, text: 'End' }]],
  ])('%s', (_label, text, lines) => {
    expect(parseLrc(text)).toEqual(lines);
  });

  it('reads a huge file only as far as a song could go', () => {
    const clock = (i: number) =>
      `[${String(Math.floor(i / 6000) % 100).padStart(2, '0')}:${String(Math.floor(i / 100) % 60).padStart(2, '0')}.${String(i % 100).padStart(2, '0')}]`;
    const timed = Array.from({ length: 100_000 }, (_, i) => `${clock(i)}line ${i}`).join('\n');
    const lines = parseLrc(timed);
    expect(lines).toHaveLength(MAX_LYRIC_LINES);
    expect(lines.at(-1)).toEqual({ time: (MAX_LYRIC_LINES - 1) / 100, text: `line ${MAX_LYRIC_LINES - 1}` });
    // Lines without a time tag count towards how far the file is read.
    const sparse = `${'words\n'.repeat(MAX_LYRIC_LINES * 4)}[00:01.00]late`;
    expect(parseLrc(sparse)).toEqual([]);
  });

  it('puts lines in time order and keeps equal times in file order', () => {
    const text = [
      '[00:30.00]Third',
      '[00:10.00]First A',
      '[00:20.00][00:10.00]Second and First B',
      '[00:10.00]First C',
    ].join('\n');
    expect(parseLrc(text)).toEqual([
      { time: 10, text: 'First A' },
      { time: 10, text: 'Second and First B' },
      { time: 10, text: 'First C' },
      { time: 20, text: 'Second and First B' },
      { time: 30, text: 'Third' },
    ]);
  });

  it('never throws, and gives sorted lines of finite times with trimmed texts', () => {
    const tagLike = fc.stringMatching(/^\[\d{1,3}:\d{1,3}(\.\d{0,3})?\]$/);
    const piece = fc.oneof(fc.string(), fc.constantFrom('\n', '\r\n', '[', ']', ':', '.'), tagLike);
    fc.assert(
      fc.property(
        fc.oneof(
          fc.string({ unit: 'binary' }),
          fc.array(piece).map((parts) => parts.join('')),
        ),
        (text) => {
          const lines = parseLrc(text);
          for (let i = 0; i < lines.length; i += 1) {
            expect(Number.isFinite(lines[i].time)).toBe(true);
            expect(lines[i].text).toBe(lines[i].text.trim());
            if (i > 0) expect(lines[i].time).toBeGreaterThanOrEqual(lines[i - 1].time);
          }
        },
      ),
      { numRuns: 2000 },
    );
  });
});

describe('currentLineIndex', () => {
  const lines = parseLrc('[00:05.00]a\n[00:10.00]b\n[00:10.00]c\n[00:20.00]d');

  it.each([
    ['before the first line', 4.99, -1],
    ['exactly at a line’s time', 5, 0],
    ['between two lines', 7, 0],
    ['at a time two lines share, the later of them', 10, 2],
    ['after the last line', 600, 3],
    ['a position that is not a number', Number.NaN, -1],
  ])('%s', (_label, seconds, index) => {
    expect(currentLineIndex(lines, seconds)).toBe(index);
  });

  it('gives -1 for no lines', () => {
    expect(currentLineIndex([], 12)).toBe(-1);
  });

  it('finds the line a walk from the start finds, in files of any length', () => {
    const walk = (sorted: readonly LyricLine[], seconds: number) => {
      let index = -1;
      for (let i = 0; i < sorted.length && sorted[i].time <= seconds; i += 1) index = i;
      return index;
    };
    fc.assert(
      fc.property(
        fc.array(fc.integer({ min: 0, max: 300 }), { maxLength: 60 }),
        fc.double({ min: -1, max: 320, noNaN: true }),
        (times, seconds) => {
          const sorted = times.sort((a, b) => a - b).map((time) => ({ time, text: '' }));
          expect(currentLineIndex(sorted, seconds)).toBe(walk(sorted, seconds));
        },
      ),
    );
  });
});
