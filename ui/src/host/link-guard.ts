// Keeps the page on the app's origin: a click on a link to anywhere else is
// stopped and the address handed to `open` (the host's open_external_url,
// which allows only http and https). The host refuses navigation away
// on its side too; this makes such links actually open outside. A link marked
// `data-opens-itself` sends its address out in its own click handler and is
// left to it, so one click never opens the address twice.
import { APP_ORIGIN } from './addresses';

export function installLinkGuard(doc: Document, open: (url: string) => Promise<unknown>): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented) return;
    const target = event.target as Element | null;
    const anchor = target?.closest?.('a[href]') as HTMLAnchorElement | null;
    if (!anchor || anchor.hasAttribute('data-opens-itself')) return;
    const href = anchor.href;
    if (!href || href.startsWith(`${APP_ORIGIN}/`) || href.startsWith('#')) return;
    event.preventDefault();
    open(href).catch((error: unknown) => console.error('Failed to open link:', error));
  };
  doc.addEventListener('click', onClick, true);
  doc.addEventListener('auxclick', onClick, true);
  return () => {
    doc.removeEventListener('click', onClick, true);
    doc.removeEventListener('auxclick', onClick, true);
  };
}
