// The tag editor as the page's root holds it: whether it is open, the
// operations that open and close it (the now-playing cover's edit button
// opens it), and its mount. It edits the track that was current when it was
// opened, also after the player has moved on to another track, and takes in
// every newer record of that track that comes as the current one.
import { useCallback, useMemo, useRef, useState } from 'react';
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
   * Opens the editor on the current track, the one whose cover shows the edit
   * button, so a caller's track argument is not needed.
   */
  openTagEditor(): void;
  closeTagEditor(): void;
  /** The track the editor edits while open; the current track while closed. */
  track: Track | null;
  onSave(id: string, patch: Partial<Track>): void;
  saveDeps: TagSaveDeps;
}

export function useTagEditor({ currentTrack, onSave, saveDeps = hostTagSave }: TagEditorOptions): TagEditorState {
  // The track being edited; null while closed.
  const [editing, setEditing] = useState<Track | null>(null);
  const current = useRef(currentTrack);
  current.current = currentTrack;
  const openTagEditor = useCallback(() => setEditing(current.current), []);
  const closeTagEditor = useCallback(() => setEditing(null), []);
  // A newer record of the edited track (its tags read again) is taken in while rendering.
  if (editing && currentTrack && currentTrack.id === editing.id && currentTrack !== editing) setEditing(currentTrack);
  const track = editing ?? currentTrack;
  return useMemo(
    () => ({ isOpen: editing !== null, openTagEditor, closeTagEditor, track, onSave, saveDeps }),
    [editing, openTagEditor, closeTagEditor, track, onSave, saveDeps],
  );
}

/** The dialog in the root: drawn while there is a track to edit, shown while open. */
export function TagEditor({ editor, lang }: { editor: TagEditorState; lang: Lang }) {
  if (!editor.track) return null;
  return (
    <TagEditorDialog
      track={editor.track}
      isOpen={editor.isOpen}
      onClose={editor.closeTagEditor}
      onSave={editor.onSave}
      lang={lang}
      saveDeps={editor.saveDeps}
    />
  );
}
