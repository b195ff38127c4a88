// A link that leaves the app: through the host when the facade is present
// (the page itself never navigates away), as an ordinary new-window link otherwise.
import type { ReactNode } from 'react';
import { hostFacade } from '../../bridge/hostFacade';

export function ExternalLink({ href, className, children }: { href: string; className?: string; children: ReactNode }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noreferrer noopener"
      dir="ltr"
      data-opens-itself=""
      className={className}
      onClick={(event) => {
        const api = hostFacade();
        if (!api) return;
        event.preventDefault();
        void api.openExternal(href);
      }}
    >
      {children}
    </a>
  );
}
