// The short-track filter settings. They are not stored: every start begins
// with the filter on at 30 seconds (a backup restore may set them).
import { useState } from 'react';
import { DEFAULT_EXCLUSION_ENABLED, DEFAULT_EXCLUSION_THRESHOLD } from '../library/model';

export interface LibraryFilter {
  exclusionEnabled: boolean;
  exclusionThreshold: number;
  setExclusionEnabled: (enabled: boolean) => void;
  setExclusionThreshold: (seconds: number) => void;
}

export function useLibraryFilter(): LibraryFilter {
  const [exclusionEnabled, setExclusionEnabled] = useState(DEFAULT_EXCLUSION_ENABLED);
  const [exclusionThreshold, setExclusionThreshold] = useState(DEFAULT_EXCLUSION_THRESHOLD);
  return { exclusionEnabled, exclusionThreshold, setExclusionEnabled, setExclusionThreshold };
}
