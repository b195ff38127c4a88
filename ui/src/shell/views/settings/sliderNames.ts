// The accessible names of the settings sliders, in the interface language:
// a screen reader names each slider by what it sets (the visible label beside
// it carries the value, so it does not name the slider itself).
import { pair, type Lang } from '../../../kit/strings';

export type SettingsSlider = 'crossfade' | 'threshold' | 'speed' | 'pitch';

const NAMES: Record<SettingsSlider, readonly [he: string, en: string]> = {
  crossfade: ['משך המעבר בשניות', 'Crossfade length in seconds'],
  threshold: ['סף השירים הקצרים בשניות', 'Short-track threshold in seconds'],
  speed: ['מהירות הניגון', 'Playback speed'],
  pitch: ['גובה הצליל בחצאי טונים', 'Pitch in semitones'],
};

export function sliderName(lang: Lang, slider: SettingsSlider): string {
  const [he, en] = NAMES[slider];
  return pair(lang, he, en);
}
