// One card of the settings view: a header with a small icon and a title over a
// thin border, then the card's controls.
import type { ReactNode } from 'react';

export function Card({
  icon,
  title,
  children,
  tint = 'bg-card',
  testId,
}: {
  icon: ReactNode;
  title: string;
  children: ReactNode;
  tint?: string;
  testId?: string;
}) {
  return (
    <div className={`surface-fade rounded-2xl border border-line ${tint}`} data-testid={testId}>
      <h3 className="flex items-center gap-2 border-b border-line px-4 py-3 text-sm font-semibold text-primary">
        {icon}
        {title}
      </h3>
      <div className="p-4">{children}</div>
    </div>
  );
}

/** A label with its value at the far end, over a slider. */
export function SliderRow({ label, action, children }: { label: ReactNode; action?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2 text-xs">
        <span className="text-secondary">{label}</span>
        {action}
      </div>
      {children}
    </div>
  );
}

export const resetButtonClass =
  'rounded-md border border-line px-2 py-0.5 text-[11px] font-semibold text-secondary transition-colors duration-150 hover:text-brand';
