// The page's one keyboard behaviour of a modal dialog, used by the queue
// drawer and the tag editor: while it is shown the focus stays inside it (Tab
// and Shift+Tab wrap round), Escape closes it, and when it goes the focus
// returns to the control that was focused before it opened, so the keyboard
// user carries on from there.
import { useEffect, useRef, type RefObject } from 'react';

/** Everything the keyboard can reach inside `container`, in document order. */
export function focusableIn(container: HTMLElement): HTMLElement[] {
  const candidates = container.querySelectorAll<HTMLElement>(
    'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]',
  );
  return [...candidates].filter(
    (element) => element.tabIndex >= 0 && !(element as HTMLButtonElement).disabled && isRendered(element, container),
  );
}

/** Whether neither the element nor an ancestor up to the container is left out of rendering or hidden. */
function isRendered(element: HTMLElement, container: HTMLElement): boolean {
  for (let node: HTMLElement | null = element; node && node !== container; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === 'none' || style.visibility === 'hidden') return false;
  }
  return true;
}

/**
 * Where Tab from `active` goes inside a dialog whose reachable elements are
 * `focusable`: null lets the browser move on as usual; an element means the
 * focus wraps round to it.
 */
export function wrapTarget(
  focusable: readonly HTMLElement[],
  active: Element | null,
  backwards: boolean,
): HTMLElement | null {
  if (focusable.length === 0) return null;
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  const inside = active !== null && focusable.includes(active as HTMLElement);
  if (!inside) return backwards ? last : first;
  if (backwards && active === first) return last;
  if (!backwards && active === last) return first;
  return null;
}

export interface DialogFocusOptions {
  /** Whether the dialog is shown; a dialog that is always mounted passes its open flag. Shown by default. */
  open?: boolean;
  /** The control that takes the focus on opening, instead of the first reachable one. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** Keys pressed inside the dialog are its own: the page's window-wide keys (Space, arrows) do not hear them. */
  ownKeys?: boolean;
}

/**
 * Gives the element in `ref` a modal dialog's focus handling while it is
 * shown. On opening, `initialFocus` takes the focus, else the first reachable
 * element inside (else the container itself, which then needs
 * tabIndex={-1}). A handler inside that already acted on Escape (a pop-up
 * closing itself) calls preventDefault, and the dialog stays.
 */
export function useDialogFocus(
  ref: RefObject<HTMLElement | null>,
  onClose: () => void,
  { open = true, initialFocus, ownKeys = false }: DialogFocusOptions = {},
): void {
  const latestClose = useRef(onClose);
  latestClose.current = onClose;
  useEffect(() => {
    const container = ref.current;
    if (!open || !container) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!container.contains(document.activeElement))
      (initialFocus?.current ?? focusableIn(container)[0] ?? container).focus({ preventScroll: true });

    const onKeyDown = (event: KeyboardEvent) => {
      const inside = event.target instanceof Node && container.contains(event.target);
      if (ownKeys && inside) event.stopPropagation();
      if (event.defaultPrevented) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        latestClose.current();
      } else if (event.key === 'Tab') {
        const target = wrapTarget(focusableIn(container), document.activeElement, event.shiftKey);
        if (target) {
          event.preventDefault();
          target.focus();
        }
      }
    };
    // On the document, after the dialog's own handlers have had their say and
    // before the page's window-wide keys.
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      if (opener && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, [ref, open, initialFocus, ownKeys]);
}
