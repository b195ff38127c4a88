// The bookmarks tab: the note field with its add button (Enter adds too) and
// the current track's bookmarks in time order; a row jumps to its time, its
// delete button removes it.
import { useState } from 'react';
import { Bookmark as BookmarkIcon, Plus, Trash2 } from 'lucide-react';
import { dirProps } from '../../kit/direction';
import type { Lang } from '../../kit/strings';
import type { Bookmark } from '../bookmarks';
import { formatClock } from '../formatTime';
import { npt } from './strings';

export interface BookmarksTabProps {
  lang: Lang;
  bookmarks: readonly Bookmark[];
  /** Adds a bookmark with the field's text; true when it was added (the field is then emptied). */
  onAdd(noteText: string): boolean;
  onDelete(id: string): void;
  onJump(timestamp: number): void;
}

const focusRing = 'focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';

export function BookmarksTab({ lang, bookmarks, onAdd, onDelete, onJump }: BookmarksTabProps) {
  const [note, setNote] = useState('');
  const add = () => {
    if (onAdd(note)) setNote('');
  };
  const region = dirProps(lang);
  return (
    <div
      dir={region.dir}
      className={`${region.className} flex h-full w-full max-w-sm flex-col gap-4`}
      data-testid="bookmarks-tab"
    >
      <h2 className="flex items-center gap-2 text-sm font-bold text-primary">
        <BookmarkIcon className="h-4 w-4 fill-brand text-brand" aria-hidden />
        {npt(lang, 'bookmarksHeading')}
      </h2>
      <div className="flex gap-2">
        <input
          type="text"
          value={note}
          onChange={(e) => setNote(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') add();
          }}
          placeholder={npt(lang, 'notePlaceholder')}
          aria-label={npt(lang, 'notePlaceholder')}
          className="min-w-0 flex-1 rounded-lg border border-line bg-input px-3 py-1.5 text-xs text-primary placeholder:text-muted focus:border-brand/50 focus:outline-none"
          data-testid="bookmark-note"
        />
        <button
          type="button"
          onClick={add}
          data-testid="bookmark-add"
          className={`flex items-center gap-1 rounded-lg bg-brand px-3 py-1.5 text-xs font-semibold text-black transition-colors duration-150 hover:bg-brand-bright ${focusRing}`}
        >
          <Plus className="h-3.5 w-3.5" aria-hidden />
          {npt(lang, 'addBookmark')}
        </button>
      </div>
      {bookmarks.length === 0 ? (
        <p className="py-6 text-center text-xs text-muted">{npt(lang, 'noBookmarks')}</p>
      ) : (
        <ul className="flex min-h-0 flex-col gap-1.5 overflow-y-auto" data-testid="bookmark-list">
          {bookmarks.map((b) => (
            <li key={b.id} className="group relative">
              <button
                type="button"
                onClick={() => onJump(b.timestamp)}
                className={`flex w-full items-center gap-3 rounded-lg bg-card py-2 pe-9 ps-2 text-start transition-colors duration-150 hover:bg-card-hover ${focusRing}`}
              >
                <span
                  dir="ltr"
                  className="shrink-0 rounded-md bg-brand/15 px-2 py-0.5 font-mono text-[11px] font-semibold text-brand"
                  data-testid="bookmark-time"
                >
                  {formatClock(b.timestamp)}
                </span>
                <span
                  dir="auto"
                  className="min-w-0 flex-1 truncate text-xs text-primary"
                  data-testid="bookmark-note-text"
                >
                  {b.note}
                </span>
              </button>
              {/* A sibling of the row, so deleting never jumps; shown while the pointer is on the row or it has the focus. */}
              <button
                type="button"
                title={npt(lang, 'deleteBookmark')}
                aria-label={npt(lang, 'deleteBookmark')}
                onClick={() => onDelete(b.id)}
                className={`absolute end-1.5 top-1/2 -translate-y-1/2 rounded p-1 text-muted opacity-0 transition-opacity duration-150 hover:text-red-400 focus-visible:opacity-100 group-hover:opacity-100 ${focusRing}`}
              >
                <Trash2 className="h-3.5 w-3.5" aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
