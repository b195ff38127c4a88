import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { createElectronAPI, setHostFacade } from '../../bridge';
import { installLinkGuard } from '../../host/link-guard';
import { ExternalLink } from './ExternalLink';

let dispose: () => void = () => {};
afterEach(() => {
  dispose();
  setHostFacade(null);
});

describe('ExternalLink', () => {
  it('opens its address once through the host, with the page-wide link guard in place', () => {
    const guardOpen = vi.fn(() => Promise.resolve(null));
    dispose = installLinkGuard(document, guardOpen);
    const openExternal = vi.fn(() => Promise.resolve({ success: true }));
    setHostFacade({ ...createElectronAPI(), openExternal });
    render(<ExternalLink href="https://example.org/home">home</ExternalLink>);

    const event = fireEvent.click(screen.getByText('home'));

    expect(event).toBe(false); // the page itself does not navigate
    expect(openExternal).toHaveBeenCalledTimes(1);
    expect(openExternal).toHaveBeenCalledWith('https://example.org/home');
    expect(guardOpen).not.toHaveBeenCalled();
  });
});
