import { describe, expect, it } from 'vitest';
import { glyphStyleSheet, glyphSvg } from './Glyph';

/** The SVG documents behind the mask rules, decoded as the engine would read them. */
function maskDocuments(css: string): Map<string, Document> {
  const documents = new Map<string, Document>();
  for (const [, name, encoded] of css.matchAll(
    /\.glyph-([\w-]+)\{-webkit-mask-image:url\("data:image\/svg\+xml,([^"]*)"\)\}/g,
  )) {
    documents.set(name, new DOMParser().parseFromString(decodeURIComponent(encoded), 'image/svg+xml'));
  }
  return documents;
}

describe('glyphs', () => {
  it('writes attribute values so they cannot end the attribute or open a tag', () => {
    const svg = glyphSvg([['path', { d: 'M0 0"/><script/>&', hidden: undefined }]]);
    const shape = new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement.firstElementChild!;
    expect(shape.getAttribute('d')).toBe('M0 0"/><script/>&');
    expect(shape.hasAttribute('hidden')).toBe(false);
  });

  it('gives every glyph a mask that is a well-formed drawing of its shapes', () => {
    const documents = maskDocuments(glyphStyleSheet());
    expect([...documents.keys()].sort()).toEqual([
      'check',
      'chevron-down',
      'chevron-right',
      'chevron-up',
      'folder',
      'folder-open',
      'list-music',
      'music',
      'play',
      'play-filled',
      'plus',
      'x',
    ]);
    for (const [name, document] of documents) {
      expect(document.querySelector('parsererror'), name).toBeNull();
      expect(document.documentElement.getAttribute('viewBox'), name).toBe('0 0 24 24');
      expect(document.documentElement.children.length, name).toBeGreaterThan(0);
    }
    // The music note is a stem and two heads.
    expect([...documents.get('music')!.documentElement.children].map((shape) => shape.tagName)).toEqual([
      'path',
      'circle',
      'circle',
    ]);
    // Only the filled play mark is painted inside its outline.
    expect(documents.get('play-filled')!.documentElement.getAttribute('fill')).toBe('#000');
    expect(documents.get('play')!.documentElement.getAttribute('fill')).toBe('none');
  });
});
