// The library root folder owned by the app root: the loaded tree, its path
// kept by the settings store (stored under "tunova-library-path"), and the
// silent rescan of that path once at start-up. Each scanned tree is handed to
// the tag enrichment, which lays the tags it reads back over the tree here.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { TreeEnrichment } from './enrichment';
import { folderFromScan, type Folder } from './model';
import { patchTrackInTree, patchTracksInTree, type TrackPatches } from './trackPatch';
import type { Track } from '../domain/track';
import { scanDirectory } from './scan';
import { applyLibraryDelta, libraryDeltaFrom, type LibraryDelta } from './libraryDelta';
import { libraryLastKnown, watchLibrary } from '../bridge';
import { getHost } from '../host';
import { markOnce, RESTORE_ANSWERED, RESTORE_ASKED } from '../kit/milestones';
import type { SettingsStore } from '../settings';

export interface LibraryScanHooks {
  onScanResume: () => void;
  onScanEnd: () => void;
}

export interface LibraryState {
  rootFolder: Folder | null;
  /** Makes a newly scanned tree the library. */
  onRootFolderLoaded: (folder: Folder) => void;
  /**
   * Lays a patch over every copy of a track in the tree, copying only the way
   * to it; a patch that changes nothing keeps the tree (and skips a render).
   */
  updateTrack: (id: string, patch: Partial<Track>) => void;
  /**
   * The tree is the last known one of a library folder that was missing at
   * start (an unplugged drive); it is scanned again once the folder is back.
   */
  offline: boolean;
}

export function useLibrary(
  scan: LibraryScanHooks,
  settings: SettingsStore,
  enrichment?: TreeEnrichment,
  /** Told of each change the tree has taken in (the queues, statistics and tags follow it). */
  onLibraryChanged?: (delta: LibraryDelta) => void,
): LibraryState {
  const [rootFolder, setRootFolder] = useState<Folder | null>(null);
  const [offline, setOffline] = useState(false);
  const restored = useRef(false);
  const storedPath = useRef<string | null>(null);
  const enrichmentRef = useRef(enrichment);
  enrichmentRef.current = enrichment;

  // Only a scan's tree (re)starts the tag pass; the patches it brings back replace the tree through updateTrack.
  const loadTree = useCallback((folder: Folder) => {
    setOffline(false);
    setRootFolder(folder);
    enrichmentRef.current?.treeLoaded(folder);
  }, []);

  // Track updates (tags read in the background) replace the tree many times a
  // second; the path is written only when it differs from the one written last.
  useEffect(() => {
    if (!rootFolder || !rootFolder.path || rootFolder.path === storedPath.current) return;
    storedPath.current = rootFolder.path;
    settings.set('libraryPath', rootFolder.path);
  }, [rootFolder]);

  useEffect(() => {
    // Once per page, also under React's development double start.
    if (restored.current) return;
    restored.current = true;
    const storedPath = settings.get('libraryPath');
    if (!storedPath) return;
    scan.onScanResume();
    markOnce(RESTORE_ASKED);
    scanDirectory(storedPath, () => markOnce(RESTORE_ANSWERED), true)
      .then(loadTree)
      .catch(async (error: unknown) => {
        console.warn('Failed to auto-restore library folder on startup:', error);
        // A folder that cannot be reached keeps the library it held, marked
        // offline; its tags are the ones read before, so no tag pass runs.
        const known = await libraryLastKnown(storedPath).catch(() => null);
        if (!known) return;
        setRootFolder(folderFromScan(known));
        setOffline(true);
      })
      .finally(() => scan.onScanEnd());
    // The scan hooks are stable callbacks; this runs at start-up only.
  }, []);

  const rootRef = useRef(rootFolder);
  rootRef.current = rootFolder;
  // The host watches the library's folder while it is the library.
  const rootPath = rootFolder?.path ?? '';
  useEffect(() => {
    if (!rootPath) return;
    watchLibrary(rootPath).catch((error: unknown) => console.warn('The library folder is not watched:', error));
  }, [rootPath]);

  const changedRef = useRef(onLibraryChanged);
  changedRef.current = onLibraryChanged;
  useEffect(() => {
    const host = getHost();
    const offChanged = host.listen('library-changed', (payload) => {
      const delta = libraryDeltaFrom(payload);
      if (!delta || rootRef.current?.path !== delta.root) return;
      setRootFolder((root) => (root && root.path === delta.root ? applyLibraryDelta(root, delta) : root));
      changedRef.current?.(delta);
    });
    const offOnline = host.listen('library-online', ({ root }) => {
      if (rootRef.current?.path !== root) return;
      scanDirectory(root)
        .then(loadTree)
        .catch((error: unknown) => console.warn('The library folder is back but could not be scanned:', error));
    });
    // The tree stays as it was, marked, until the folder is back.
    const offOffline = host.listen('library-offline', ({ root }) => {
      if (rootRef.current?.path === root) setOffline(true);
    });
    return () => {
      offChanged();
      offOnline();
      offOffline();
    };
  }, [loadTree]);

  const updateTrack = useCallback((id: string, patch: Partial<Track>) => {
    setRootFolder((root) => (root ? patchTrackInTree(root, id, patch) : root));
  }, []);
  // The tag pass brings many tracks at a time: one walk of the tree and one render for all of them.
  const updateTracks = useCallback((patches: TrackPatches) => {
    setRootFolder((root) => (root ? patchTracksInTree(root, patches) : root));
  }, []);
  const readTree = useCallback(() => rootRef.current, []);
  useEffect(
    () => enrichment?.attachTree(updateTrack, updateTracks, readTree),
    [enrichment, updateTrack, updateTracks, readTree],
  );

  return useMemo(
    () => ({ rootFolder, onRootFolderLoaded: loadTree, updateTrack, offline }),
    [rootFolder, loadTree, updateTrack, offline],
  );
}
