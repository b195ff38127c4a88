import { fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useDialogFocus } from './useDialogFocus';

function Dialog({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement | null>(null);
  useDialogFocus(ref, onClose);
  return (
    <div ref={ref} role="dialog" aria-modal="true" aria-label="Queue" tabIndex={-1}>
      <button type="button">First</button>
      <button type="button" disabled>
        Off
      </button>
      <button type="button" style={{ display: 'none' }}>
        Hidden
      </button>
      <input
        aria-label="Search"
        onKeyDown={(event) => {
          // A field that uses Escape itself keeps the dialog open.
          if (event.key === 'Escape') event.preventDefault();
        }}
      />
      <button type="button">Last</button>
    </div>
  );
}

function Page({ onClose }: { onClose: () => void }) {
  const [open, setOpen] = useState(false);
  const close = () => {
    onClose();
    setOpen(false);
  };
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <button type="button">Elsewhere</button>
      {open && <Dialog onClose={close} />}
    </>
  );
}

const focused = () =>
  (document.activeElement as HTMLElement | null)?.textContent || document.activeElement?.getAttribute('aria-label');

describe('modal dialog focus', () => {
  it('takes the focus, keeps Tab inside (skipping disabled and hidden controls), closes on Escape and gives the focus back', () => {
    const onClose = vi.fn();
    render(<Page onClose={onClose} />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    expect(focused()).toBe('First');

    // Shift+Tab on the first control wraps to the last; Tab on the last wraps to the first.
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(focused()).toBe('Last');
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(focused()).toBe('First');
    // Within the dialog Tab is left to the browser (the event is not taken).
    const inside = fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(inside).toBe(true);

    // Escape that a field inside used for itself does not close the dialog.
    screen.getByRole('textbox', { name: 'Search' }).focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();

    screen.getByRole('button', { name: 'Last' }).focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('brings a focus that strayed outside back in with Tab', () => {
    render(<Page onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    screen.getByRole('button', { name: 'Elsewhere' }).focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(focused()).toBe('First');
  });

  it('with options: shown by its open flag, the chosen control focused first, keys inside kept from the page', () => {
    function Editor({ open, onClose }: { open: boolean; onClose: () => void }) {
      const ref = useRef<HTMLDivElement | null>(null);
      const field = useRef<HTMLInputElement | null>(null);
      useDialogFocus(ref, onClose, { open, initialFocus: field, ownKeys: true });
      return (
        <>
          <button type="button">Opener</button>
          {open && (
            <div ref={ref} role="dialog" aria-modal="true" aria-label="Editor" tabIndex={-1}>
              <button type="button">Close</button>
              <input ref={field} aria-label="Title" />
            </div>
          )}
        </>
      );
    }
    const onClose = vi.fn();
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    try {
      const { rerender } = render(<Editor open={false} onClose={onClose} />);
      const opener = screen.getByRole('button', { name: 'Opener' });
      opener.focus();
      // Closed, the dialog neither takes the keys nor keeps them from the page.
      fireEvent.keyDown(opener, { key: 'Escape' });
      expect(onClose).not.toHaveBeenCalled();
      expect(pageKeys).toHaveBeenCalledTimes(1);

      rerender(<Editor open onClose={onClose} />);
      expect(focused()).toBe('Title');
      fireEvent.keyDown(document.activeElement!, { key: ' ', code: 'Space' });
      fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
      expect(focused()).toBe('Close');
      expect(pageKeys).toHaveBeenCalledTimes(1);
      // A key from outside the dialog still reaches the page.
      fireEvent.keyDown(document.body, { key: ' ', code: 'Space' });
      expect(pageKeys).toHaveBeenCalledTimes(2);

      fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
      rerender(<Editor open={false} onClose={onClose} />);
      expect(document.activeElement).toBe(opener);
    } finally {
      window.removeEventListener('keydown', pageKeys);
    }
  });
});
