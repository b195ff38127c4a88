// The scanning overlay's state. While a scan runs, the host reports how many
// files it has looked at and how many tracks it found ("scan-progress"), so the
// counters move during the scan instead of sitting at 0 until it ends.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { getHost } from '../host';

export interface ScanState {
  scanning: boolean;
  /** Files looked at so far. */
  scanned: number;
  /** Tracks found so far. */
  found: number;
}

export interface ScanControls {
  /** Overlay up, both counters 0. */
  onScanStart: () => void;
  /** Sets the counters; the files count never goes below what the host already reported. */
  onScanUpdate: (found: number, scanned: number) => void;
  /** Overlay down. */
  onScanEnd: () => void;
  /** Overlay up with the counters as they are (the start-up restore). */
  onScanResume: () => void;
}

export function useScanState(): [ScanState, ScanControls] {
  const [state, setState] = useState<ScanState>({ scanning: false, scanned: 0, found: 0 });
  const scanningRef = useRef(false);

  useEffect(() => {
    try {
      return getHost().listen('scan-progress', (progress) => {
        // Late reports of a scan that already ended must not change the counts.
        if (!scanningRef.current) return;
        setState((prev) => ({ ...prev, scanned: progress.filesSeen, found: progress.tracksFound }));
      });
    } catch (error) {
      console.error('Failed to follow scan progress:', error);
      return undefined;
    }
  }, []);

  const onScanStart = useCallback(() => {
    scanningRef.current = true;
    setState({ scanning: true, scanned: 0, found: 0 });
  }, []);
  const onScanResume = useCallback(() => {
    scanningRef.current = true;
    setState((prev) => ({ ...prev, scanning: true }));
  }, []);
  const onScanUpdate = useCallback((found: number, scanned: number) => {
    setState((prev) => ({ ...prev, found, scanned: Math.max(prev.scanned, scanned) }));
  }, []);
  const onScanEnd = useCallback(() => {
    scanningRef.current = false;
    setState((prev) => ({ ...prev, scanning: false }));
  }, []);

  const controls = useMemo(
    () => ({ onScanStart, onScanUpdate, onScanEnd, onScanResume }),
    [onScanStart, onScanUpdate, onScanEnd, onScanResume],
  );
  return [state, controls];
}
