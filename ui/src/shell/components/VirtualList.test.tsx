import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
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
      <VirtualList items={items} rowHeight={() => 50} rowKey={(s) => s} renderRow={(s) => <span>{s}</span>} overscan={100} fallbackHeight={500} />,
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
});
