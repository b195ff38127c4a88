import { describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { rowOffsets, visibleRange, VirtualList } from './VirtualList';

const heights = [10, 20, 30, 40];
const offsets = rowOffsets(heights, (h) => h);

describe('windowing', () => {
  it('adds up the row heights', () => {
    expect([...offsets]).toEqual([0, 10, 30, 60, 100]);
  });

  it.each([
    { top: 0, bottom: 10, range: [0, 1] },
    { top: 0, bottom: 11, range: [0, 2] },
    { top: 10, bottom: 30, range: [1, 2] },
    { top: 29, bottom: 61, range: [1, 4] },
    { top: 100, bottom: 200, range: [4, 4] },
    { top: 0, bottom: 1000, range: [0, 4] },
  ])('rows intersecting [$top, $bottom) are $range', ({ top, bottom, range }) => {
    expect(visibleRange(offsets, top, bottom)).toEqual(range);
  });

  it('draws only the rows near the visible band and follows scrolling', () => {
    const items = Array.from({ length: 10_000 }, (_, i) => `row ${i}`);
    render(
      <VirtualList
        items={items}
        rowHeight={() => 50}
        rowKey={(s) => s}
        renderRow={(s) => <span>{s}</span>}
        overscan={100}
        fallbackHeight={500}
      />,
    );
    const drawn = () => screen.getAllByRole('listitem').map((e) => e.textContent);
    expect(drawn()).toEqual(items.slice(0, 12));
    const scroller = screen.getByRole('list').parentElement!;
    scroller.scrollTop = 250_000;
    fireEvent.scroll(scroller);
    expect(drawn()[0]).toBe('row 4998');
    expect(drawn()).toHaveLength(14);
    expect(screen.getByRole('list').style.height).toBe('500000px');
  });

  it('after a change of rows draws the screen first and the band past it a frame later', async () => {
    const list = (items: string[]) => (
      <VirtualList
        items={items}
        rowHeight={() => 50}
        rowKey={(s) => s}
        renderRow={(s) => <span>{s}</span>}
        overscan={100}
        fallbackHeight={500}
      />
    );
    const before = Array.from({ length: 100 }, (_, i) => `row ${i}`);
    const { rerender } = render(list(before));
    const drawn = () => screen.getAllByRole('listitem').map((e) => e.textContent);
    expect(drawn()).toHaveLength(12);
    // A folder opens: two new rows near the top.
    const after = [before[0], 'new a', 'new b', ...before.slice(1)];
    rerender(list(after));
    expect(drawn()).toEqual(after.slice(0, 10));
    await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
    expect(drawn()).toEqual(after.slice(0, 12));
  });

  it('keeps the drawn rows, band included, when rows change only their content', () => {
    const list = (items: { key: string; text: string }[]) => (
      <VirtualList
        items={items}
        rowHeight={() => 50}
        rowKey={(r) => r.key}
        renderRow={(r) => <span>{r.text}</span>}
        overscan={100}
        fallbackHeight={500}
      />
    );
    const before = Array.from({ length: 100 }, (_, i) => ({ key: `k${i}`, text: `row ${i}` }));
    const { rerender } = render(list(before));
    const nodes = screen.getAllByRole('listitem');
    expect(nodes).toHaveLength(12);
    // Tags read for one track: a new list, the same keys in the same places.
    const after = before.map((r, i) => (i === 11 ? { ...r, text: 'Tagged' } : r));
    rerender(list(after));
    const now = screen.getAllByRole('listitem');
    expect(now).toHaveLength(12);
    now.forEach((node, i) => expect(node).toBe(nodes[i]));
    expect(now[11].textContent).toBe('Tagged');
  });
});
