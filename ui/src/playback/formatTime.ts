/**
 * The player bar's time form: whole minutes (no hours, so one hour is 60:00),
 * a colon and two-digit whole seconds; anything not a finite number is 0:00.
 */
export function formatTime(seconds: number): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return '0:00';
  const whole = Math.floor(Math.max(0, seconds));
  const minutes = Math.floor(whole / 60);
  const secs = whole % 60;
  return `${minutes}:${secs < 10 ? '0' : ''}${secs}`;
}

/**
 * The clock form of the sleep timer and the bookmark chips: minutes and
 * seconds, each at least two digits, minutes not wrapped at an hour (3600 s is
 * "60:00"); anything not a finite number is "00:00".
 */
export function formatClock(seconds: number): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return '00:00';
  const whole = Math.floor(Math.max(0, seconds));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(whole / 60))}:${pad(whole % 60)}`;
}
