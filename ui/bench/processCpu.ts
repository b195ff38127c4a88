// CPU time and memory of the program under measurement, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';

/** The processes of a process group (the program and every helper it started). */
export function groupPids(pgid: number): number[] {
  const pids: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // After the command name: state(0) ppid(1) pgrp(2).
      if (Number(fields[2]) === pgid) pids.push(Number(entry));
    } catch {
      // The process ended meanwhile.
    }
  }
  return pids;
}

/**
 * CPU time (user + system, ms) used so far by every process of the program's
 * process group. On a loaded machine wall-clock times include waiting
 * for a core, this does not.
 */
export function groupCpuMs(pgid: number): number {
  const tick = 1000 / 100; // USER_HZ
  let total = 0;
  for (const pid of groupPids(pgid)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // utime(11) stime(12), counted from the state field.
      total += (Number(fields[11]) + Number(fields[12])) * tick;
    } catch {
      // The process ended meanwhile.
    }
  }
  return total;
}

/**
 * Proportional set size (KiB) summed over the group: each process's private
 * pages plus its share of pages it shares with others, so the sum is what
 * the program as a whole takes from the machine. `anon` is the part not
 * backed by files (heaps, stacks): the program's own allocations. The rest,
 * mostly the engine's libraries, is only counted while resident, so it drops
 * when other programs push it out of memory and varies on a busy machine.
 */
export function groupPssKb(pgid: number): { pss: number; anon: number } {
  let pss = 0;
  let anon = 0;
  for (const pid of groupPids(pgid)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
      anon += Number(/^Pss_Anon:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // The process ended meanwhile, or is not ours to read.
    }
  }
  return { pss, anon };
}

/** The machine's one-minute load average, to judge how loaded it was while measuring. */
export function loadAverage(): number {
  return Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);
}
