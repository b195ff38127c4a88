// The tag editor as the page's root holds it: whether it is open, the
// operations that open and close it (the now-playing cover's edit button
// opens it), and its mount, present while there is a current track.
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { Track } from '../../domain/track';
import type { Lang } from '../../kit/strings';
import { hostTagSave } from './hostSave';
import type { TagSaveDeps } from './tagEdit';
import { TagEditorDialog } from './TagEditorDialog';

export interface TagEditorOptions {
  currentTrack: Track | null;
  /** Lays a saved change over every copy of the track (the tree, every queue, the current track). */
  onSave(id: string, patch: Partial<Track>): void;
  /** The host's tag writer; tests hand in their own. */
  saveDeps?: TagSaveDeps;
}

export interface TagEditorState {
  isOpen: boolean;
  /**
   * Opens the editor. It always edits the current track, the one whose cover
   * shows the edit button, so a caller's track argument is not needed.
   */
  openTagEditor(): void;
  closeTagEditor(): void;
  currentTrack: Track | null;
  onSave(id: string, patch: Partial<Track>): void;
  saveDeps: TagSaveDeps;
}

export function useTagEditor({ currentTrack, onSave, saveDeps = hostTagSave }: TagEditorOptions): TagEditorState {
  const [isOpen, setOpen] = useState(false);
  const openTagEditor = useCallback(() => setOpen(true), []);
  const closeTagEditor = useCallback(() => setOpen(false), []);
  // With no current track the dialog is gone; it must not pop up again
  // unasked when the next track starts.
  const hasTrack = currentTrack !== null;
  useEffect(() => {
    if (!hasTrack) setOpen(false);
  }, [hasTrack]);
  return useMemo(
    () => ({ isOpen: isOpen && hasTrack, openTagEditor, closeTagEditor, currentTrack, onSave, saveDeps }),
    [isOpen, hasTrack, openTagEditor, closeTagEditor, currentTrack, onSave, saveDeps],
  );
}

/** The dialog in the root: drawn while there is a current track, shown while open. */
export function TagEditor({ editor, lang }: { editor: TagEditorState; lang: Lang }) {
  if (!editor.currentTrack) return null;
  return (
    <TagEditorDialog
      track={editor.currentTrack}
      isOpen={editor.isOpen}
      onClose={editor.closeTagEditor}
      onSave={editor.onSave}
      lang={lang}
      saveDeps={editor.saveDeps}
    />
  );
}
