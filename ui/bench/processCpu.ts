// CPU time of the program under measurement, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';

/**
 * CPU time (user + system, ms) used so far by every process of the program's
 * process group. On a loaded machine wall-clock times include waiting
 * for a core, this does not.
 */
export function groupCpuMs(pgid: number): number {
  const tick = 1000 / 100; // USER_HZ
  let total = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // After the command name: state(0) ppid(1) pgrp(2) … utime(11) stime(12).
      if (Number(fields[2]) !== pgid) continue;
      total += (Number(fields[11]) + Number(fields[12])) * tick;
    } catch {
      // The process ended meanwhile.
    }
  }
  return total;
}
