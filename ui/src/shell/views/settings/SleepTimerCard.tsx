// The sleep timer card: the status line, the three countdowns, the
// end-of-song button and, while anything is set, the cancel button.
import { useSyncExternalStore } from 'react';
import { Clock } from 'lucide-react';
import { t, type Lang, type MainKey } from '../../../kit/strings';
import { formatClock } from '../../../playback/formatTime';
import {
  isSleepTimerActive,
  SLEEP_TIMER_MINUTES,
  type SleepTimer,
  type SleepTimerState,
} from '../../../playback/sleepTimer';
import { Card } from './Card';

const DURATION_KEYS: Record<(typeof SLEEP_TIMER_MINUTES)[number], MainKey> = {
  15: 'sleepTimer15m',
  30: 'sleepTimer30m',
  60: 'sleepTimer60m',
};

/** What the status line ends with: the time left, the end-of-song stop, or inactive. */
export function sleepStatusText(lang: Lang, state: SleepTimerState): string {
  if (state.remaining !== null) return t(lang, 'sleepTimerOffIn', { time: formatClock(state.remaining) });
  return t(lang, state.endOfSong ? 'sleepTimerEndSong' : 'sleepTimerInactive');
}

export function SleepTimerCard({ lang, timer }: { lang: Lang; timer: SleepTimer }) {
  const state = useSyncExternalStore(timer.subscribe, timer.getSnapshot);
  const active = isSleepTimerActive(state);
  const button = 'rounded-xl border px-3 py-2 text-xs font-semibold transition-colors duration-150';
  const plain = `${button} border-line bg-app text-secondary hover:text-primary`;
  return (
    <Card
      icon={<Clock className="h-4 w-4 text-brand" aria-hidden />}
      title={t(lang, 'sleepTimerTitle')}
      testId="sleep-timer-card"
    >
      <p className="mb-3 text-sm text-secondary">
        {t(lang, 'sleepTimerStatus')}{' '}
        <span
          className={`font-semibold [font-variant-numeric:tabular-nums] ${active ? 'text-brand' : 'text-muted'}`}
          data-testid="sleep-timer-status"
        >
          {sleepStatusText(lang, state)}
        </span>
      </p>
      <div className="grid grid-cols-3 gap-2">
        {SLEEP_TIMER_MINUTES.map((minutes) => (
          <button key={minutes} type="button" className={plain} onClick={() => timer.startMinutes(minutes)}>
            {t(lang, DURATION_KEYS[minutes])}
          </button>
        ))}
        <button
          type="button"
          aria-pressed={state.endOfSong}
          className={`col-span-2 ${state.endOfSong ? `${button} border-brand bg-brand/15 text-brand` : plain}`}
          onClick={timer.toggleEndOfSong}
        >
          {t(lang, state.endOfSong ? 'sleepTimerEndSongBtnActive' : 'sleepTimerEndSongBtn')}
        </button>
        {active && (
          <button
            type="button"
            className={`${button} border-red-500/40 bg-red-500/10 text-red-500 hover:bg-red-500/20`}
            onClick={timer.cancel}
          >
            {t(lang, 'sleepTimerCancelBtn')}
          </button>
        )}
      </div>
    </Card>
  );
}
