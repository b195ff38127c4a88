import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../../domain/track';
import type { FacadeResult, Mp3Tags } from '../../bridge';
import { TagEditorDialog } from './TagEditorDialog';
import type { ObjectUrls } from './editorState';

const song: Track = {
  id: '/music/song.mp3',
  name: 'Old Title',
  artist: 'Old Artist',
  album: 'Old Album',
  duration: 120,
  size: 1000,
  path: '/music/song.mp3',
  coverUrl: 'data:image/jpeg;base64,b2xk',
  lyrics: 'old lyrics',
  metadataLoaded: true,
};

/** A promise the test settles by hand, to look at the dialog while a write runs. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function setup(
  options: { lang?: string; track?: Track; write?: (path: string, tags: Mp3Tags) => Promise<FacadeResult> } = {},
) {
  const writeTags = vi.fn(options.write ?? (async () => ({ success: true })));
  const readBase64 = vi.fn(async () => 'UE5H');
  const log = vi.fn();
  const onSave = vi.fn();
  const onClose = vi.fn();
  const made: string[] = [];
  const revoked: string[] = [];
  const objectUrls: ObjectUrls = {
    create: () => {
      made.push(`blob:picture-${made.length + 1}`);
      return made[made.length - 1];
    },
    revoke: (url) => revoked.push(url),
  };
  const props = {
    isOpen: true,
    onClose,
    onSave,
    lang: options.lang ?? 'he',
    saveDeps: { writeTags, readBase64, log },
    objectUrls,
  };
  const view = render(<TagEditorDialog track={options.track ?? song} {...props} />);
  const rerender = (over: Partial<typeof props> & { track?: Track }) =>
    view.rerender(<TagEditorDialog track={over.track ?? options.track ?? song} {...props} {...over} />);
  return { writeTags, readBase64, log, onSave, onClose, made, revoked, rerender };
}

const field = (name: 'title' | 'artist' | 'album' | 'lyrics') =>
  screen.getByTestId(`tag-editor-${name}`) as HTMLInputElement;
const type = (name: 'title' | 'artist' | 'album' | 'lyrics', value: string) =>
  fireEvent.change(field(name), { target: { value } });
const choosePicture = (file: File) => {
  const input = screen.getByTestId('tag-editor-picture') as HTMLInputElement;
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  fireEvent.change(input);
};
const save = () => act(async () => fireEvent.click(screen.getByTestId('tag-editor-save')));

afterEach(() => vi.restoreAllMocks());

describe('TagEditorDialog', () => {
  it('opens on the track’s values in Hebrew, right to left, with the title field focused', () => {
    setup();
    const dialog = screen.getByRole('dialog', { name: 'עורך תגיות קובץ' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.getAttribute('dir')).toBe('rtl');
    expect([field('title').value, field('artist').value, field('album').value, field('lyrics').value]).toEqual([
      'Old Title',
      'Old Artist',
      'Old Album',
      'old lyrics',
    ]);
    expect(document.activeElement).toBe(field('title'));
    for (const text of [
      'עטיפת אלבום',
      'החלף עטיפה',
      'שם השיר',
      'שם האמן',
      'שם האלבום',
      'מילות השיר (Unsynced Lyrics)',
      'ביטול',
      'שמור שינויים',
    ]) {
      expect(screen.getAllByText(text).length).toBeGreaterThan(0);
    }
    expect(field('lyrics').placeholder).toBe('הקלד כאן את מילות השיר (לא מסונכרן)...');
    expect((screen.getByTestId('tag-editor-preview') as HTMLImageElement).src).toBe(song.coverUrl);
    expect((screen.getByTestId('tag-editor-picture') as HTMLInputElement).accept).toBe('image/png, image/jpeg');
  });

  it('is laid out left to right in English, and the footer puts Save left of Cancel in both languages', () => {
    setup({ lang: 'en' });
    expect(screen.getByRole('dialog', { name: 'File Tag Editor' }).getAttribute('dir')).toBe('ltr');
    const footer = screen.getByTestId('tag-editor-save').parentElement!;
    expect(footer.getAttribute('dir')).toBe('ltr');
    expect([...footer.children].map((b) => b.textContent)).toEqual(['Save Changes', 'Cancel']);
    expect(field('lyrics').placeholder).toBe('Type the song lyrics here (unsynced)...');
  });

  it('draws nothing while closed', () => {
    const { rerender } = setup();
    rerender({ isOpen: false });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('writes the trimmed texts, shows the saving state meanwhile, then patches every copy and closes', async () => {
    const pending = deferred<FacadeResult>();
    const { writeTags, onSave, onClose } = setup({ write: () => pending.promise });
    type('title', '   ');
    type('artist', '  New Artist  ');
    type('lyrics', '\n first line\nsecond line \n');
    await save();
    // Only what was changed: the album left as it was is not written.
    expect(writeTags).toHaveBeenCalledWith('/music/song.mp3', {
      title: '',
      artist: 'New Artist',
      unsyncedLyrics: 'first line\nsecond line',
    });
    const saveButton = screen.getByTestId('tag-editor-save') as HTMLButtonElement;
    expect(saveButton.disabled).toBe(true);
    expect(saveButton.textContent).toBe('שומר קובץ...');
    expect((screen.getByTestId('tag-editor-cancel') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('tag-editor-close') as HTMLButtonElement).disabled).toBe(false);
    expect(onSave).not.toHaveBeenCalled();
    await act(async () => pending.resolve({ success: true }));
    expect(onSave).toHaveBeenCalledWith('/music/song.mp3', {
      name: '',
      artist: 'New Artist',
      lyrics: 'first line\nsecond line',
      coverUrl: song.coverUrl,
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps the dialog open with the edits and the host’s text when the write fails, and can try again', async () => {
    const results: FacadeResult[] = [
      { success: false, error: 'Permission denied (os error 13)' },
      { success: false },
      { success: true },
    ];
    const { onSave, onClose, log } = setup({ write: async () => results.shift()! });
    type('album', 'Edited Album');
    await save();
    expect(screen.getByRole('alert').textContent).toBe('Permission denied (os error 13)');
    expect(field('album').value).toBe('Edited Album');
    expect((screen.getByTestId('tag-editor-save') as HTMLButtonElement).disabled).toBe(false);
    expect(log).toHaveBeenCalledWith('Error saving tag edits:', 'Permission denied (os error 13)');
    await save();
    expect(screen.getByRole('alert').textContent).toBe('שגיאה בכתיבת התגיות לקובץ.');
    expect(onSave).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    await save();
    expect(onSave).toHaveBeenCalledWith(song.id, expect.objectContaining({ album: 'Edited Album' }));
  });

  it('shows the path error and sends nothing for a dropped file without a full path', async () => {
    const { writeTags } = setup({ lang: 'en', track: { ...song, id: 'drop', path: 'song.mp3', file: new Blob() } });
    await save();
    expect(screen.getByRole('alert').textContent).toBe('Could not identify the full file path on the computer.');
    expect(writeTags).not.toHaveBeenCalled();
  });

  it('replaces the fields when another track is handed in while open, discarding the edits', () => {
    const { rerender } = setup();
    type('title', 'half-typed');
    const next: Track = {
      ...song,
      id: '/music/next.mp3',
      path: '/music/next.mp3',
      name: 'Next Song',
      lyrics: null,
      coverUrl: null,
    };
    rerender({ track: next });
    expect(field('title').value).toBe('Next Song');
    expect(field('lyrics').value).toBe('');
    expect(screen.queryByTestId('tag-editor-preview')).toBeNull();
    // A new record of the same track (its tags read again) keeps what the user typed and refreshes the rest.
    type('title', 'typed');
    rerender({ track: { ...next, name: 'Tag Title', artist: 'Tag Artist', duration: 99 } });
    expect([field('title').value, field('artist').value]).toEqual(['typed', 'Tag Artist']);
  });

  it('previews a chosen picture, and cancelling writes nothing and releases it', () => {
    const { writeTags, onClose, made, revoked, rerender } = setup();
    choosePicture(new File(['png'], 'cover.png', { type: 'image/png' }));
    expect((screen.getByTestId('tag-editor-preview') as HTMLImageElement).src).toBe(made[0]);
    fireEvent.click(screen.getByTestId('tag-editor-cancel'));
    expect(onClose).toHaveBeenCalled();
    rerender({ isOpen: false });
    rerender({ isOpen: true });
    expect(writeTags).not.toHaveBeenCalled();
    expect(revoked).toEqual(made);
    expect((screen.getByTestId('tag-editor-preview') as HTMLImageElement).src).toBe(song.coverUrl);
  });

  it('sends a chosen picture with its type, and its address becomes the cover', async () => {
    const { writeTags, readBase64, onSave, made, revoked, rerender } = setup();
    const picture = new File(['jpg'], 'cover.jpg', { type: 'image/jpeg' });
    choosePicture(picture);
    await save();
    expect(readBase64).toHaveBeenCalledWith(picture);
    expect(writeTags.mock.calls[0][1]).toMatchObject({ coverImageBase64: 'UE5H', coverImageMime: 'image/jpeg' });
    expect(onSave.mock.calls[0][1].coverUrl).toBe(made[0]);
    rerender({ isOpen: false });
    expect(revoked).toEqual([]);
  });

  it('a save still running when the dialog is closed still patches the track, and does not close the reopened dialog', async () => {
    const pending = deferred<FacadeResult>();
    const { onSave, onClose, rerender } = setup({ write: () => pending.promise });
    type('title', 'Saved Later');
    await save();
    fireEvent.click(screen.getByTestId('tag-editor-close'));
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender({ isOpen: false });
    rerender({ isOpen: true });
    await act(async () => pending.resolve({ success: true }));
    expect(onSave).toHaveBeenCalledWith(song.id, expect.objectContaining({ name: 'Saved Later' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect((screen.getByTestId('tag-editor-save') as HTMLButtonElement).disabled).toBe(false);
  });

  it('keeps the keyboard: Escape closes, Tab wraps inside, the page’s keys do not hear it', () => {
    const { onClose } = setup();
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    try {
      fireEvent.keyDown(field('lyrics'), { key: ' ', code: 'Space' });
      fireEvent.keyDown(screen.getByTestId('tag-editor-save'), { key: ' ', code: 'Space' });
      expect(pageKeys).not.toHaveBeenCalled();
      screen.getByTestId('tag-editor-cancel').focus();
      fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
      expect(document.activeElement).toBe(screen.getByTestId('tag-editor-close'));
      fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
      expect(document.activeElement).toBe(screen.getByTestId('tag-editor-cancel'));
      fireEvent.keyDown(field('title'), { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('keydown', pageKeys);
    }
  });
});
