// A small windowing list: only the rows inside the visible band (plus some
// overscan) are in the document, so lists of tens of thousands of rows scroll
// and update as fast as short ones. Row heights are known up front per row.
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MutableRefObject,
  type ReactNode,
} from 'react';
import { flushSync } from 'react-dom';

export interface VirtualListProps<T> {
  items: readonly T[];
  rowHeight: (item: T) => number;
  rowKey: (item: T) => string;
  renderRow: (item: T) => ReactNode;
  className?: string;
  /** Extra pixels drawn above and below the visible band. */
  overscan?: number;
  /** Height assumed until the list has been measured (and where layout is unavailable). */
  fallbackHeight?: number;
  'aria-label'?: string;
  /**
   * `list` (the default): the rows are list items. `tree`: the list is a tree
   * whose rows carry the treeitem role themselves, so the holders add none.
   */
  role?: 'list' | 'tree';
  /** Receives the scrolling element, for callers that move focus or scroll by themselves. */
  scrollerRef?: MutableRefObject<HTMLDivElement | null>;
  onKeyDown?: (event: KeyboardEvent<HTMLDivElement>) => void;
  /** Index of a row drawn above its neighbours, for a pop-up that reaches over them. */
  raisedIndex?: number;
}

/** Start offsets of every row, and the total height as the last entry. */
export function rowOffsets<T>(items: readonly T[], rowHeight: (item: T) => number): Float64Array {
  const offsets = new Float64Array(items.length + 1);
  for (let i = 0; i < items.length; i++) offsets[i + 1] = offsets[i] + rowHeight(items[i]);
  return offsets;
}

/** Index range [first, last) of the rows that intersect [top, bottom). */
export function visibleRange(offsets: Float64Array, top: number, bottom: number): [number, number] {
  const count = offsets.length - 1;
  let lo = 0;
  let hi = count;
  // First row whose end lies below `top`.
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1] <= top) lo = mid + 1;
    else hi = mid;
  }
  let last = lo;
  while (last < count && offsets[last] < bottom) last++;
  return [lo, last];
}

/**
 * The scroll position that brings the span [top, bottom) into a view of
 * `height` pixels now starting at `viewTop`, moving by the least distance;
 * null when the span is in view already.
 */
export function revealOffset(top: number, bottom: number, viewTop: number, height: number): number | null {
  if (top < viewTop) return top;
  if (bottom > viewTop + height) return Math.max(0, Math.min(top, bottom - height));
  return null;
}

/**
 * Keyboard moves between rows: scrolls the row at `index` into view (only
 * rows near the screen exist) and focuses its element matching `selector`
 * once the list has drawn it, a few frames at most.
 */
export function focusRow(
  scroller: HTMLElement,
  offsets: Float64Array,
  index: number,
  selector = '[role="button"]',
): void {
  if (index < 0 || index >= offsets.length - 1) return;
  const target = revealOffset(offsets[index], offsets[index + 1], scroller.scrollTop, scroller.clientHeight);
  if (target !== null) scroller.scrollTop = target;
  const attempt = (framesLeft: number) => {
    const element = scroller.querySelector<HTMLElement>(`[data-row-index="${index}"] ${selector}`);
    if (element) element.focus();
    else if (framesLeft > 0) requestAnimationFrame(() => attempt(framesLeft - 1));
  };
  attempt(5);
}

/** Whether two lists have the same rows in the same places: the same keys and heights. */
function sameRows<T>(
  a: readonly T[],
  b: readonly T[],
  rowKey: (item: T) => string,
  rowHeight: (item: T) => number,
): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (rowKey(a[i]) !== rowKey(b[i]) || rowHeight(a[i]) !== rowHeight(b[i])) return false;
  }
  return true;
}

export function VirtualList<T>({
  items,
  rowHeight,
  rowKey,
  renderRow,
  className = '',
  overscan = 400,
  fallbackHeight = 900,
  'aria-label': ariaLabel,
  role = 'list',
  scrollerRef,
  onKeyDown,
  raisedIndex,
}: VirtualListProps<T>) {
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  // One callback for the list's life: a new one on each render would hand the
  // caller's ref null and the element again on every update, and rows that
  // look for the scrolling element while they are drawn would find nothing.
  const attachScroller = useCallback(
    (element: HTMLDivElement | null) => {
      scrollRef.current = element;
      if (scrollerRef) scrollerRef.current = element;
    },
    [scrollerRef],
  );
  const [height, setHeight] = useState(0);

  useEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    const measure = () => setHeight(element.clientHeight);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // When the rows change (a folder opened), the first frame draws only the
  // rows on screen; the band past it follows a frame later, off the path of
  // the click that changed them. Rows that only changed their content (tags
  // read for a track) keep their places, so the band stays: dropping and
  // re-adding it on every such change would rebuild those rows for nothing.
  const [bandItems, setBandItems] = useState(items);
  const sameLayout = useMemo(
    () => sameRows(bandItems, items, rowKey, rowHeight),
    [bandItems, items, rowKey, rowHeight],
  );
  const band = sameLayout ? overscan : 0;
  useEffect(() => {
    if (sameLayout) return;
    const frame = requestAnimationFrame(() => setBandItems(items));
    return () => cancelAnimationFrame(frame);
  }, [items, sameLayout]);

  const offsets = useMemo(() => rowOffsets(items, rowHeight), [items, rowHeight]);
  const total = offsets[offsets.length - 1];
  const viewport = height > 0 ? height : fallbackHeight;
  const [first, last] = visibleRange(offsets, Math.max(0, scrollTop - band), scrollTop + viewport + band);

  const rows: ReactNode[] = [];
  for (let i = first; i < last; i++) {
    const item = items[i];
    rows.push(
      <div
        key={rowKey(item)}
        role={role === 'list' ? 'listitem' : 'none'}
        data-row-index={i}
        style={{
          position: 'absolute',
          top: offsets[i],
          left: 0,
          right: 0,
          height: offsets[i + 1] - offsets[i],
          contain: 'size layout style',
          zIndex: i === raisedIndex ? 1 : undefined,
        }}
      >
        {renderRow(item)}
      </div>,
    );
  }

  return (
    <div
      ref={attachScroller}
      className={`overflow-y-auto custom-scrollbar ${className}`}
      // The rows of the new position are committed inside the scroll event, so
      // the frame that shows the new position already has them (a plain update
      // would land one frame later and a long jump would flash empty space).
      onScroll={(event) => {
        const top = event.currentTarget.scrollTop;
        flushSync(() => setScrollTop(top));
      }}
      onKeyDown={onKeyDown}
    >
      <div role={role} aria-label={ariaLabel} style={{ position: 'relative', height: total }}>
        {rows}
      </div>
    </div>
  );
}
