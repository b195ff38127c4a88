// One card of the settings view: a header with a small icon and a title over a
// thin border, then the card's controls.
import type { ReactNode } from 'react';
import type { Lang } from '../../../kit/strings';
import { a11yt } from '../../../kit/strings/a11y';
import { onGrid, SETTINGS, type SliderSettingKey } from '../../../settings';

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

/**
 * A setting's slider: its range, step and accessible name come from the
 * setting's descriptor, and a moved value is put on the range's grid.
 */
export function SettingSlider({
  lang,
  setting,
  value,
  onChange,
  className,
}: {
  lang: Lang;
  setting: SliderSettingKey;
  value: number;
  onChange(value: number): void;
  className?: string;
}) {
  const { range, sliderName } = SETTINGS[setting];
  return (
    <input
      type="range"
      aria-label={a11yt(lang, sliderName)}
      className={className}
      min={range.min}
      max={range.max}
      step={range.step}
      value={value}
      onChange={(e) => onChange(onGrid(range, Number(e.target.value)))}
    />
  );
}

export const resetButtonClass =
  'rounded-md border border-line px-2 py-0.5 text-[11px] font-semibold text-secondary transition-colors duration-150 hover:text-brand';
