// The queue panel as a drawer: a modal dialog sliding in over the main
// region's left edge (in both languages), above a click-catcher that dims the
// window a little and shuts the drawer when clicked. The focus moves into the
// drawer when it opens, stays there while it is open, Escape shuts it, and the
// focus returns to the control that opened it.
import { useRef, type ReactNode } from 'react';
import { useDialogFocus } from '../kit/components/useDialogFocus';
import { a11yt } from '../kit/strings/a11y';
import type { Lang } from '../kit/strings';

export function QueueDrawer({ lang, onClose, children }: { lang: Lang; onClose: () => void; children: ReactNode }) {
  const ref = useRef<HTMLDivElement | null>(null);
  useDialogFocus(ref, onClose);
  return (
    <>
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={a11yt(lang, 'queueDrawer')}
        tabIndex={-1}
        className="drawer-slide surface-fade absolute bottom-0 left-0 top-0 z-40 w-80 overflow-hidden bg-drawer shadow-2xl"
        data-testid="queue-drawer"
      >
        {/* Full width from the start, so the rows do not reflow while the drawer grows. */}
        <div className="h-full w-80">{children}</div>
      </div>
      {/* Under the drawer (z-30), over the rest of the window. */}
      <div className="fixed inset-0 z-30 bg-black/10" onClick={onClose} aria-hidden />
    </>
  );
}
