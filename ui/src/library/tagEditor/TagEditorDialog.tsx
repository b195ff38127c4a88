// The tag editor: a modal dialog over the whole window in which the user
// changes the current track's title, artist, album, lyrics and cover picture
// and writes them into its file. The fields start from the track and start
// again from it whenever the dialog opens or closes or the track's record
// changes. The save's logic lives in tagEdit.ts; this is its face.
import { useEffect, useReducer, useRef, useState, type ChangeEvent } from 'react';
import { Image as ImageIcon, MessageSquare, Pen, Save, X } from 'lucide-react';
import type { Track } from '../../domain/track';
import { useDialogFocus } from '../../kit/components/useDialogFocus';
import { dirProps } from '../../kit/direction';
import { pair, type Lang } from '../../kit/strings';
import { editorReducer, initialEditorState, PreviewUrls, previewUrlOf, type ObjectUrls } from './editorState';
import { errorText, saveTagEdits, type DraftField, type TagSaveDeps } from './tagEdit';
import { tet, type TagEditorKey } from './strings';

export interface TagEditorDialogProps {
  /** The current track; the dialog always edits it. */
  track: Track;
  isOpen: boolean;
  onClose(): void;
  /** Lays the saved change over every copy of the track. */
  onSave(id: string, patch: Partial<Track>): void;
  lang?: Lang;
  /** The host's tag writer and the picture reader. */
  saveDeps: TagSaveDeps;
  /** Object addresses for picture previews; the page's own unless a test swaps them. */
  objectUrls?: ObjectUrls;
}

const ACCEPTED_PICTURES = 'image/png, image/jpeg';

const focusRing = 'focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';
const fieldClass = `w-full rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-sm text-white placeholder:text-white/30 focus:border-brand/60 ${focusRing}`;
const labelClass = 'mb-1 block text-xs font-medium text-white/60';

const TEXT_FIELDS: { field: Exclude<DraftField, 'lyrics'>; label: TagEditorKey }[] = [
  { field: 'title', label: 'songTitle' },
  { field: 'artist', label: 'artistName' },
  { field: 'album', label: 'albumName' },
];

export function TagEditorDialog({
  track,
  isOpen,
  onClose,
  onSave,
  lang = 'he',
  saveDeps,
  objectUrls,
}: TagEditorDialogProps) {
  const [state, dispatch] = useReducer(editorReducer, track, initialEditorState);
  const [previews] = useState(() => new PreviewUrls(objectUrls));
  const dialogRef = useRef<HTMLDivElement>(null);
  const titleFieldRef = useRef<HTMLInputElement>(null);
  const pictureInputRef = useRef<HTMLInputElement>(null);

  // Opening, closing and another track discard the edits; a new record of
  // the same track refreshes the fields the user has not touched. Both happen
  // while rendering, so no frame shows one track's edits under another track.
  const [seen, setSeen] = useState({ track, isOpen });
  if (seen.track !== track || seen.isOpen !== isOpen) {
    setSeen({ track, isOpen });
    const sameTrack = seen.isOpen === isOpen && seen.track.id === track.id;
    dispatch({ type: sameTrack ? 'refresh' : 'reset', track });
  }
  const sessionRef = useRef(state.session);
  sessionRef.current = state.session;
  // A picture chosen and not saved is released when its session ends.
  useEffect(() => () => previews.release(), [state.session, previews]);

  const latest = useRef({ onClose, onSave, saveDeps });
  latest.current = { onClose, onSave, saveDeps };

  // The page's window-wide keys (Space, arrows) are the dialog's own while it is open.
  useDialogFocus(dialogRef, onClose, { open: isOpen, initialFocus: titleFieldRef, ownKeys: true });

  if (!isOpen) return null;

  const region = dirProps(lang);
  const previewUrl = previewUrlOf(state, track);
  const { saving, draft } = state;

  const onPictureChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // The same file may be chosen again later and must count as a choice then.
    event.target.value = '';
    if (!file) return;
    dispatch({ type: 'choosePicture', picture: { file, mime: file.type, url: previews.choose(file) } });
  };

  const save = async () => {
    const { session, draft: edits, picture } = state;
    const edited = track;
    dispatch({ type: 'saveStarted' });
    if (picture) previews.handOver(picture.url);
    const outcome = await saveTagEdits(edited, edits, picture, latest.current.saveDeps);
    const current = sessionRef.current === session;
    if (outcome.ok) {
      latest.current.onSave(edited.id, outcome.patch);
      // A dialog closed (and perhaps opened again) while this save ran is not closed by it.
      if (current) latest.current.onClose();
    } else {
      if (picture) {
        if (current) previews.reclaim(picture.url);
        else previews.discard(picture.url);
      }
      dispatch({ type: 'saveFailed', session, failure: outcome.failure });
    }
    dispatch({ type: 'saveEnded', session });
  };

  return (
    <div
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/60 p-4 [backdrop-filter:blur(6px)]"
      data-testid="tag-editor-layer"
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby="tag-editor-title"
        aria-busy={saving}
        tabIndex={-1}
        dir={region.dir}
        className={`${region.className} w-full max-w-lg overflow-hidden rounded-2xl border border-white/10 bg-[#111111] text-white shadow-2xl focus:outline-none`}
        data-testid="tag-editor"
      >
        <header className="flex items-center justify-between gap-3 border-b border-white/10 px-5 py-4">
          <h2 id="tag-editor-title" className="flex items-center gap-2 text-base font-bold">
            <Pen size={18} className="text-brand" aria-hidden />
            {tet(lang, 'title')}
          </h2>
          <button
            type="button"
            onClick={onClose}
            aria-label={pair(lang, 'סגור', 'Close')}
            className={`rounded-full p-1.5 text-white/60 transition-colors duration-150 hover:bg-white/10 hover:text-white ${focusRing}`}
            data-testid="tag-editor-close"
          >
            <X size={18} aria-hidden />
          </button>
        </header>

        <div className="space-y-4 px-5 py-4">
          {state.failure && (
            <div
              role="alert"
              className="rounded-lg border border-red-500/40 bg-red-500/10 px-3 py-2 text-sm text-red-400"
              data-testid="tag-editor-error"
            >
              {errorText(state.failure, lang)}
            </div>
          )}

          <div className="flex gap-4">
            <div className="w-28 shrink-0">
              <span className={labelClass}>{tet(lang, 'coverArt')}</span>
              <div className="flex h-28 w-28 items-center justify-center overflow-hidden rounded-lg border border-white/10 bg-white/5">
                {previewUrl ? (
                  <img
                    src={previewUrl}
                    alt={tet(lang, 'coverArt')}
                    className="h-full w-full object-cover"
                    data-testid="tag-editor-preview"
                  />
                ) : (
                  <ImageIcon size={32} className="text-white/20" aria-hidden />
                )}
              </div>
              <button
                type="button"
                onClick={() => pictureInputRef.current?.click()}
                className={`mt-2 w-full rounded-lg border border-white/10 bg-white/5 px-2 py-1.5 text-xs font-medium text-white/80 transition-colors duration-150 hover:bg-white/10 ${focusRing}`}
              >
                {tet(lang, 'changeCover')}
              </button>
              <input
                ref={pictureInputRef}
                type="file"
                accept={ACCEPTED_PICTURES}
                hidden
                tabIndex={-1}
                onChange={onPictureChosen}
                data-testid="tag-editor-picture"
              />
            </div>

            <div className="min-w-0 flex-1 space-y-3">
              {TEXT_FIELDS.map(({ field, label }) => (
                <label key={field} className="block">
                  <span className={labelClass}>{tet(lang, label)}</span>
                  <input
                    ref={field === 'title' ? titleFieldRef : undefined}
                    type="text"
                    dir="auto"
                    value={draft[field]}
                    onChange={(event) => dispatch({ type: 'edit', field, value: event.target.value })}
                    className={fieldClass}
                    data-testid={`tag-editor-${field}`}
                  />
                </label>
              ))}
            </div>
          </div>

          <label className="block">
            <span className={`${labelClass} flex items-center gap-1.5`}>
              <MessageSquare size={14} aria-hidden />
              {tet(lang, 'lyricsLabel')}
            </span>
            <textarea
              rows={4}
              dir="auto"
              value={draft.lyrics}
              placeholder={tet(lang, 'lyricsPlaceholder')}
              onChange={(event) => dispatch({ type: 'edit', field: 'lyrics', value: event.target.value })}
              className={`${fieldClass} resize-none`}
              data-testid="tag-editor-lyrics"
            />
          </label>
        </div>

        {/* Both buttons sit at the left end in either language, Save to the left of Cancel. */}
        <footer dir="ltr" className="flex items-center justify-start gap-2 border-t border-white/10 px-5 py-4">
          <button
            type="button"
            dir={region.dir}
            onClick={() => void save()}
            disabled={saving}
            className={`flex items-center gap-2 rounded-lg bg-brand px-4 py-2 text-sm font-semibold text-black transition-colors duration-150 hover:bg-brand-bright disabled:cursor-not-allowed disabled:opacity-60 ${focusRing}`}
            data-testid="tag-editor-save"
          >
            <Save size={16} aria-hidden />
            {tet(lang, saving ? 'saving' : 'saveChanges')}
          </button>
          <button
            type="button"
            dir={region.dir}
            onClick={onClose}
            disabled={saving}
            className={`rounded-lg px-4 py-2 text-sm font-medium text-white/70 transition-colors duration-150 hover:bg-white/10 hover:text-white disabled:cursor-not-allowed disabled:opacity-60 ${focusRing}`}
            data-testid="tag-editor-cancel"
          >
            {tet(lang, 'cancel')}
          </button>
        </footer>
      </div>
    </div>
  );
}
