// What the tag editor does, without React: the editable texts a track starts
// with, the file path its tags go to, the record sent to the host's tag
// writer, the change laid over every copy of the track after a successful
// write, and the save itself with its failures mapped to the texts the dialog
// shows.
import { isLiveStream, type Track } from '../../domain/track';
import type { FacadeResult, Mp3Tags } from '../../bridge';
import { hostErrorText, type Lang } from '../../kit/strings';
import { tet } from './strings';

/** The four texts the user edits, as typed (trimmed only when saved). */
export interface TagDraft {
  title: string;
  artist: string;
  album: string;
  lyrics: string;
}

export type DraftField = keyof TagDraft;

/** A picture the user chose: its bytes and type as the file chooser reports them, and its preview address. */
export interface ChosenPicture {
  file: Blob;
  /** "image/png" or "image/jpeg"; empty when the chooser reports no type. */
  mime: string;
  url: string;
}

/** The texts the dialog starts from: the track's own, and empty lyrics when it has none. */
export function draftOf(track: Track): TagDraft {
  return { title: track.name, artist: track.artist, album: track.album, lyrics: track.lyrics ?? '' };
}

/** "/home/…" or "C:\…" (also "C:/…") and "\\server\share\…". */
function isAbsolutePath(path: string): boolean {
  return path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path) || path.startsWith('\\\\');
}

/**
 * The full path of the track's file on disk, or null when there is none. A
 * dropped track knows its file's full path only when the drop supplied one
 * (on the file handle, or as the track's absolute `path`); a live stream has
 * no file at all, so it never reaches the host as a path.
 */
export function fullPathOf(track: Track): string | null {
  if (isLiveStream(track)) return null;
  if (track.file) {
    const own = (track.file as { path?: unknown }).path;
    if (typeof own === 'string' && own !== '') return own;
    return isAbsolutePath(track.path) ? track.path : null;
  }
  return track.path !== '' ? track.path : null;
}

/**
 * The texts the user changed, trimmed: a field whose text (trimmed) is still
 * the one the editor started from is not among them, so what a field only
 * showed (the file name for a title, "Unknown Artist") never reaches the file.
 */
export function changedTexts(draft: TagDraft, original: TagDraft): Partial<TagDraft> {
  const changed: Partial<TagDraft> = {};
  for (const field of Object.keys(draft) as DraftField[]) {
    const text = draft[field].trim();
    if (text !== original[field].trim()) changed[field] = text;
  }
  return changed;
}

/**
 * The record for the host's tag writer: only the texts the user changed, and
 * the picture only when one was chosen, so the file keeps everything else it
 * has.
 */
export function tagsToWrite(draft: TagDraft, original: TagDraft, cover?: { base64: string; mime: string }): Mp3Tags {
  const changed = changedTexts(draft, original);
  const tags: Mp3Tags = {};
  if (changed.title !== undefined) tags.title = changed.title;
  if (changed.artist !== undefined) tags.artist = changed.artist;
  if (changed.album !== undefined) tags.album = changed.album;
  if (changed.lyrics !== undefined) tags.unsyncedLyrics = changed.lyrics;
  if (cover) {
    tags.coverImageBase64 = cover.base64;
    tags.coverImageMime = cover.mime;
  }
  return tags;
}

/**
 * The change that a successful write brings to every copy of the track. The
 * cover becomes the preview (the chosen picture's address, else the track's
 * own cover), and is left out when there is neither. Whether the tags were
 * read is not the editor's business.
 */
export function savedPatch(draft: TagDraft, original: TagDraft, previewUrl: string | null): Partial<Track> {
  const changed = changedTexts(draft, original);
  const patch: Partial<Track> = {};
  if (changed.title !== undefined) patch.name = changed.title;
  if (changed.artist !== undefined) patch.artist = changed.artist;
  if (changed.album !== undefined) patch.album = changed.album;
  if (changed.lyrics !== undefined) patch.lyrics = changed.lyrics;
  if (previewUrl) patch.coverUrl = previewUrl;
  return patch;
}

/** Why a save failed; `errorText` turns it into the dialog's text. */
export type SaveFailure =
  /** The track has no file path the host could write to. */
  | { kind: 'path' }
  /** The host refused or failed the write; its text, when it gave one. */
  | { kind: 'write'; hostError?: string }
  /** Anything else on the way (an unreadable picture); the failure's own message, when it has one. */
  | { kind: 'other'; message?: string };

export type SaveOutcome = { ok: true; patch: Partial<Track> } | { ok: false; failure: SaveFailure };

/** The text the dialog shows for a failure, in the dialog's language. */
export function errorText(failure: SaveFailure, lang: Lang): string {
  switch (failure.kind) {
    case 'path':
      return tet(lang, 'pathError');
    case 'write':
      // The host's reason, in the interface's language where the host named its kind.
      return (failure.hostError ? hostErrorText(lang, failure.hostError) : null) ?? tet(lang, 'writeError');
    case 'other':
      return failure.message ? failure.message : tet(lang, 'unknownError');
  }
}

export interface TagSaveDeps {
  /** The host facade's `writeTags`: resolves with `success`, and `error` when the host failed; never rejects. */
  writeTags(filePath: string, tags: Mp3Tags): Promise<FacadeResult>;
  /** A picture's bytes in standard Base64, without a prefix. */
  readBase64(file: Blob): Promise<string>;
  log?(message: string, ...details: unknown[]): void;
}

function messageOf(error: unknown): string | undefined {
  if (error instanceof Error) return error.message || undefined;
  if (typeof error === 'string') return error || undefined;
  return undefined;
}

/**
 * Writes what the user changed in the draft (and the chosen picture) into
 * the track's file: the texts are compared with the track's own. On success
 * gives the patch for every copy of the track; on failure says why, after
 * logging it. Never rejects.
 */
export async function saveTagEdits(
  track: Track,
  draft: TagDraft,
  picture: ChosenPicture | null,
  deps: TagSaveDeps,
): Promise<SaveOutcome> {
  const fail = (failure: SaveFailure, error: unknown): SaveOutcome => {
    (deps.log ?? console.error)('Error saving tag edits:', error);
    return { ok: false, failure };
  };
  const filePath = fullPathOf(track);
  if (filePath === null) return fail({ kind: 'path' }, 'no file path for the track');
  const original = draftOf(track);
  let tags: Mp3Tags;
  try {
    tags = tagsToWrite(
      draft,
      original,
      picture ? { base64: await deps.readBase64(picture.file), mime: picture.mime } : undefined,
    );
  } catch (error) {
    return fail({ kind: 'other', message: messageOf(error) }, error);
  }
  let result: FacadeResult;
  try {
    result = await deps.writeTags(filePath, tags);
  } catch (error) {
    // The facade never rejects; a replacement that does is treated as a failed write.
    return fail({ kind: 'write', hostError: messageOf(error) }, error);
  }
  if (result.success !== true) {
    return fail(
      { kind: 'write', hostError: result.error || undefined },
      result.error || 'the tag writer reported no success',
    );
  }
  return { ok: true, patch: savedPatch(draft, original, picture ? picture.url : (track.coverUrl ?? null)) };
}

/** Reads a picture file as standard Base64 (the data URL's part after its comma). */
export function readBlobAsBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === 'string' ? reader.result : '';
      const comma = url.indexOf(',');
      if (comma < 0) reject(new Error('The picture could not be read.'));
      else resolve(url.slice(comma + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('The picture could not be read.'));
    reader.readAsDataURL(file);
  });
}
