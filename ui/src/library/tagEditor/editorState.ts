// The dialog's state as a pure reducer, and the owner of the preview
// addresses made for chosen pictures.
//
// Every reset (opening, closing, another track) starts a new session. A new
// record of the same track while open (its tags read again) refreshes the
// fields the user has not touched and keeps those they have. A save belongs to
// the session it started in: when it ends after a reset, its outcome still
// reaches the track's copies (the file was written), but it no longer touches
// the dialog, which by then shows another session's texts.
import type { Track } from '../../domain/track';
import { draftOf, type ChosenPicture, type DraftField, type SaveFailure, type TagDraft } from './tagEdit';

export interface EditorState {
  draft: TagDraft;
  /** The texts the track's record gave; a field whose draft still equals its original is untouched. */
  original: TagDraft;
  picture: ChosenPicture | null;
  saving: boolean;
  failure: SaveFailure | null;
  session: number;
}

export type EditorAction =
  | { type: 'reset'; track: Track }
  | { type: 'refresh'; track: Track }
  | { type: 'edit'; field: DraftField; value: string }
  | { type: 'choosePicture'; picture: ChosenPicture }
  | { type: 'saveStarted' }
  | { type: 'saveFailed'; session: number; failure: SaveFailure }
  | { type: 'saveEnded'; session: number };

export function initialEditorState(track: Track, session = 0): EditorState {
  const draft = draftOf(track);
  return { draft, original: draft, picture: null, saving: false, failure: null, session };
}

const FIELDS: readonly DraftField[] = ['title', 'artist', 'album', 'lyrics'];

/** The track's new texts in the fields the user left as they were; their own in the others. */
function refreshed(state: EditorState, track: Track): EditorState {
  const original = draftOf(track);
  const draft = { ...state.draft };
  for (const field of FIELDS) if (state.draft[field] === state.original[field]) draft[field] = original[field];
  return { ...state, draft, original };
}

export function editorReducer(state: EditorState, action: EditorAction): EditorState {
  switch (action.type) {
    case 'reset':
      return initialEditorState(action.track, state.session + 1);
    case 'refresh':
      return refreshed(state, action.track);
    case 'edit':
      return { ...state, draft: { ...state.draft, [action.field]: action.value } };
    case 'choosePicture':
      return { ...state, picture: action.picture };
    case 'saveStarted':
      return { ...state, saving: true, failure: null };
    case 'saveFailed':
      return action.session === state.session ? { ...state, failure: action.failure } : state;
    case 'saveEnded':
      return action.session === state.session && state.saving ? { ...state, saving: false } : state;
  }
}

/** The picture the preview shows: the chosen one, else the track's cover, else none. */
export function previewUrlOf(state: EditorState, track: Track): string | null {
  return state.picture ? state.picture.url : (track.coverUrl ?? null);
}

export interface ObjectUrls {
  create(file: Blob): string;
  revoke(url: string): void;
}

const pageObjectUrls: ObjectUrls = {
  create: (file) => URL.createObjectURL(file),
  revoke: (url) => URL.revokeObjectURL(url),
};

/**
 * Owns the address of the picture the dialog shows but has not saved. It is
 * released when another picture is chosen and when the dialog's edits are
 * discarded. A save takes the address over while it runs: on success it is
 * the track's cover from then on; on failure it comes back (or is released,
 * when the dialog has moved on meanwhile).
 */
export class PreviewUrls {
  private unsaved: string | null = null;

  constructor(private readonly urls: ObjectUrls = pageObjectUrls) {}

  /** A new address for a chosen picture; the previous unsaved one is released. */
  choose(file: Blob): string {
    this.release();
    this.unsaved = this.urls.create(file);
    return this.unsaved;
  }

  /** A save now holds `url`: discarding the dialog's edits must not release it. */
  handOver(url: string): void {
    if (this.unsaved === url) this.unsaved = null;
  }

  /** A failed save gives `url` back to the dialog that still shows it. */
  reclaim(url: string): void {
    if (this.unsaved === null) this.unsaved = url;
    else if (this.unsaved !== url) this.urls.revoke(url);
  }

  /** A failed save's address that no dialog shows any more. */
  discard(url: string): void {
    if (this.unsaved === url) this.unsaved = null;
    this.urls.revoke(url);
  }

  /** Releases the unsaved picture's address, if there is one. */
  release(): void {
    if (this.unsaved !== null) this.urls.revoke(this.unsaved);
    this.unsaved = null;
  }
}
