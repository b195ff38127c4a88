// One station's card: a tile (bouncing bars while it plays, else a radio
// icon), the name, frequency and description, and the round play/stop button.
import { TriangleAlert, LoaderCircle, Play, Radio } from 'lucide-react';
import type { Lang } from '../../kit/strings';
import { rt } from './radioStrings';
import { stationLabels } from './radioTrack';
import type { StationTrouble } from './stationPlayer';
import type { Station } from './stations';

export interface StationCardProps {
  lang: Lang;
  station: Station;
  playing: boolean;
  /** Its stream is starting. */
  connecting: boolean;
  trouble: StationTrouble | null;
  onToggle(station: Station): void;
}

/** The playing tile's three bars: their heights and the delays of their bounce. */
const BARS = [
  { height: '60%', delay: '0.1s' },
  { height: '90%', delay: '0.3s' },
  { height: '40%', delay: '0.5s' },
];

export function StationCard({ lang, station, playing, connecting, trouble, onToggle }: StationCardProps) {
  const labels = stationLabels(station, lang);
  // A failure is shown until the station plays again.
  const shownTrouble = playing ? null : trouble;
  const border = playing
    ? 'border-brand/40'
    : `hover:scale-[1.01] ${shownTrouble ? 'border-red-500/40' : 'border-line'}`;
  return (
    <li
      className={`group surface-fade flex items-center gap-4 rounded-2xl border bg-card p-4 transition-transform duration-150 ${border}`}
      data-testid="station-card"
      data-station={station.id}
      data-state={playing ? (connecting ? 'connecting' : 'playing') : shownTrouble ? 'error' : 'idle'}
      aria-busy={playing && connecting}
    >
      <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-app" aria-hidden>
        {playing ? (
          <div className="flex h-6 items-end gap-1">
            {BARS.map((bar) => (
              <span
                key={bar.delay}
                className="w-1 animate-bounce rounded-full bg-brand"
                style={{ height: bar.height, animationDelay: bar.delay }}
              />
            ))}
          </div>
        ) : (
          <Radio className="h-6 w-6 text-muted transition-colors duration-150 group-hover:text-brand" />
        )}
      </div>
      <div className="min-w-0 flex-1">
        <h3 className="truncate text-sm font-bold text-primary">{labels.name}</h3>
        {/* Isolated, so "102.5 FM" keeps its order inside a right-to-left card. */}
        <div className="truncate text-xs font-medium text-brand">
          <bdi>{labels.frequency}</bdi>
        </div>
        <p className="truncate text-xs text-muted" title={labels.descriptionTitle}>
          {labels.description}
        </p>
        {playing && connecting && (
          <p className="mt-1 flex items-center gap-1 text-xs text-secondary" role="status">
            <LoaderCircle className="h-3 w-3 animate-spin" aria-hidden />
            {rt(lang, 'connecting')}
          </p>
        )}
        {shownTrouble && (
          <p className="mt-1 flex items-center gap-1 text-xs text-red-400" role="status" data-testid="station-error">
            <TriangleAlert className="h-3 w-3 shrink-0" aria-hidden />
            <span className="truncate">{rt(lang, shownTrouble)}</span>
          </p>
        )}
      </div>
      <button
        type="button"
        onClick={() => onToggle(station)}
        aria-label={rt(lang, playing ? 'stop' : 'play', { name: labels.name })}
        aria-pressed={playing}
        title={rt(lang, playing ? 'stop' : 'play', { name: labels.name })}
        data-testid="station-button"
        className={`flex h-9 w-9 shrink-0 items-center justify-center rounded-full border transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand ${
          playing ? 'border-brand bg-brand text-black' : 'border-line bg-app text-primary hover:border-brand'
        }`}
      >
        {playing ? (
          <span className="h-3 w-3 rounded-[2px] bg-black" aria-hidden />
        ) : (
          <Play className="h-4 w-4 translate-x-[1px]" aria-hidden />
        )}
      </button>
    </li>
  );
}
