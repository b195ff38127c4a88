import { afterEach } from 'vitest';
import { cleanup } from '@testing-library/react';

afterEach(() => cleanup());

// jsdom lays nothing out and has no scrolling calls; lists that scroll a row
// into view get a plain one that sets the offset, as an instant scroll would.
if (typeof Element.prototype.scrollTo !== 'function') {
  Element.prototype.scrollTo = function scrollTo(this: Element, options?: ScrollToOptions | number, y?: number) {
    const top = typeof options === 'object' ? options.top : y;
    if (top !== undefined) this.scrollTop = top;
  } as Element['scrollTo'];
}
