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

/** The kind of a process of the program: "main", or the engine's --type (renderer, zygote, utility, ...). */
function processKind(pid: number): string {
  try {
    // The engine's processes rewrite their command line as one string.
    return /(?:^|[\s\0])--type=([^\s\0]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'main';
  } catch {
    return 'gone';
  }
}

/**
 * CPU time (ms) used so far by each thread of the program, keyed by process
 * kind and thread name ("renderer/Compositor"); threads of the same name are
 * summed. Shows where the program's CPU goes.
 */
export function groupThreadCpuMs(pgid: number): Map<string, number> {
  const tick = 1000 / 100; // USER_HZ
  const byThread = new Map<string, number>();
  for (const pid of groupPids(pgid)) {
    const kind = processKind(pid);
    let tasks: string[] = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${kind}/${name}`;
        byThread.set(key, (byThread.get(key) ?? 0) + (Number(fields[11]) + Number(fields[12])) * tick);
      } catch {
        // The thread ended meanwhile.
      }
    }
  }
  return byThread;
}

/**
 * Proportional set size (KiB) summed over the group: each process's private
 * pages plus its share of pages it shares with others, so the sum is what
 * the program as a whole takes from the machine. `anon` is the part not
 * backed by files (heaps, stacks): the program's own allocations. The rest,
 * mostly the engine's libraries, is only counted while resident, so it drops
 * when other programs push it out of memory and varies on a busy machine.
 */
export function groupPssKb(pgid: number): {
  pss: number;
  anon: number;
  byProcess: { kind: string; pss: number; anon: number }[];
} {
  let pss = 0;
  let anon = 0;
  const byProcess: { kind: string; pss: number; anon: number }[] = [];
  for (const pid of groupPids(pgid)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const own = {
        kind: processKind(pid),
        pss: Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0),
        anon: Number(/^Pss_Anon:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0),
      };
      pss += own.pss;
      anon += own.anon;
      byProcess.push(own);
    } catch {
      // The process ended meanwhile, or is not ours to read.
    }
  }
  return { pss, anon, byProcess };
}

/** The machine's one-minute load average, to judge how loaded it was while measuring. */
export function loadAverage(): number {
  return Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);
}
