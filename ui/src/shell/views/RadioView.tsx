// The live radio view: the header, then one card per station in a grid (one
// column, two from 48 rem, three from 64 rem). A card's button plays its
// station or stops it; a station that could not start or was lost shows why
// on its card, and never holds up the rest of the page.
import { Radio } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import type { Track } from '../../domain/track';
import { dirProps } from '../../kit/direction';
import { t, type Lang } from '../../kit/strings';
import { rt } from '../radio/radioStrings';
import { isStationPlaying } from '../radio/radioTrack';
import type { StationPlayer } from '../radio/stationPlayer';
import { STATIONS } from '../radio/stations';
import { StationCard } from '../radio/StationCard';

export interface RadioViewProps {
  lang: Lang;
  currentTrack: Track | null;
  isPlaying: boolean;
  stations: StationPlayer;
}

export function RadioView({ lang, currentTrack, isPlaying, stations }: RadioViewProps) {
  const region = dirProps(lang);
  const state = useSyncExternalStore(stations.subscribe, stations.getSnapshot);
  return (
    <section
      dir={region.dir}
      className={`${region.className} flex h-full flex-col p-6`}
      data-testid="radio-view"
      aria-labelledby="radio-title"
    >
      <h2 id="radio-title" className="flex items-center gap-3 border-b border-line pb-4 text-lg font-bold text-primary">
        <Radio className="h-6 w-6 animate-pulse text-brand" aria-hidden />
        {t(lang, 'radioHeader')}
      </h2>
      <ul
        className="custom-scrollbar mt-6 grid min-h-0 flex-1 auto-rows-min grid-cols-1 gap-4 overflow-y-auto p-1 md:grid-cols-2 lg:grid-cols-3"
        aria-label={rt(lang, 'stations')}
      >
        {STATIONS.map((station) => (
          <StationCard
            key={station.id}
            lang={lang}
            station={station}
            playing={isStationPlaying(station, currentTrack, isPlaying)}
            connecting={state.connecting === station.url}
            trouble={state.trouble[station.url] ?? null}
            onToggle={stations.toggle}
          />
        ))}
      </ul>
    </section>
  );
}
