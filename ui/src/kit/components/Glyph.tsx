// Icons for rows of long lists. An inline <svg> is one of the costliest
// elements for the engine to style and lay out, and a screen of library rows
// carries dozens of them; a glyph is a single <span> painted in the text colour
// through a mask made once from the same Lucide drawing.
import {
  Check,
  ChevronDown,
  ChevronRight,
  ChevronUp,
  Folder,
  FolderOpen,
  ListMusic,
  Music,
  Play,
  Plus,
  X,
  type IconNode,
} from 'lucide';

/** A drawing, or a drawing whose shapes are filled as well as stroked. */
type GlyphSource = IconNode | { node: IconNode; filled: true };

const GLYPHS = {
  check: Check,
  'chevron-down': ChevronDown,
  'chevron-right': ChevronRight,
  'chevron-up': ChevronUp,
  folder: Folder,
  'folder-open': FolderOpen,
  'list-music': ListMusic,
  music: Music,
  play: Play,
  'play-filled': { node: Play, filled: true },
  plus: Plus,
  x: X,
} satisfies Record<string, GlyphSource>;

export type GlyphName = keyof typeof GLYPHS;

function escapeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

/** The drawing as a standalone SVG document, in Lucide's stroke style (its shapes also filled when asked). */
export function glyphSvg(node: IconNode, filled = false): string {
  const shapes = node
    .map(([tag, attributes]) => {
      const pairs = Object.entries(attributes)
        .filter(([, value]) => value !== undefined)
        .map(([name, value]) => `${name}="${escapeAttribute(String(value))}"`);
      return `<${tag} ${pairs.join(' ')}/>`;
    })
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="${filled ? '#000' : 'none'}" stroke="#000" ` +
    `stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`
  );
}

/** One rule per glyph, plus the shared painting rule. */
export function glyphStyleSheet(): string {
  const rules = Object.entries(GLYPHS).map(([name, source]: [string, GlyphSource]) => {
    const svg = Array.isArray(source) ? glyphSvg(source) : glyphSvg(source.node, source.filled);
    return `.glyph-${name}{-webkit-mask-image:url("data:image/svg+xml,${encodeURIComponent(svg)}")}`;
  });
  // Block like the base style's <svg>, so a glyph sits in buttons and flex rows the same way.
  const base =
    '.glyph{display:block;flex-shrink:0;background-color:currentColor;-webkit-mask-repeat:no-repeat;-webkit-mask-position:center;-webkit-mask-size:100% 100%}';
  return [base, ...rules].join('\n');
}

// The rules are added once, when the first list that draws glyphs is loaded.
if (typeof document !== 'undefined') {
  const style = document.createElement('style');
  style.setAttribute('data-glyphs', '');
  style.textContent = glyphStyleSheet();
  document.head.appendChild(style);
}

export function Glyph({ name, className = '' }: { name: GlyphName; className?: string }) {
  return <span aria-hidden className={`glyph glyph-${name} ${className}`} />;
}
