import { afterEach, describe, expect, it, vi } from 'vitest';
import { installLinkGuard } from './link-guard';

let dispose: () => void = () => {};
afterEach(() => {
  dispose();
  document.body.innerHTML = '';
});

function click(el: Element): MouseEvent {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true });
  el.dispatchEvent(event);
  return event;
}

describe('installLinkGuard', () => {
  it('hands external links to the opener and stops the navigation', () => {
    const open = vi.fn(() => Promise.resolve(null));
    dispose = installLinkGuard(document, open);
    document.body.innerHTML = '<a href="https://example.org/a?b=1"><span id="inner">x</span></a>';
    const event = click(document.getElementById('inner')!);
    expect(event.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith('https://example.org/a?b=1');
  });

  it('leaves links of the app alone, and stops listening when disposed', () => {
    const open = vi.fn(() => Promise.resolve(null));
    dispose = installLinkGuard(document, open);
    document.body.innerHTML = '<a id="app" href="tunova://app/index.html">a</a><a id="out" href="mailto:x@y.z">b</a>';
    expect(click(document.getElementById('app')!).defaultPrevented).toBe(false);
    dispose();
    expect(click(document.getElementById('out')!).defaultPrevented).toBe(false);
    expect(open).not.toHaveBeenCalled();
  });

  it('logs a refusal instead of throwing', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    dispose = installLinkGuard(document, () => Promise.reject('Refused to open "ftp://x"'));
    document.body.innerHTML = '<a id="ftp" href="ftp://x/">f</a>';
    click(document.getElementById('ftp')!);
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('Failed to open link:', 'Refused to open "ftp://x"'));
    error.mockRestore();
  });
});
