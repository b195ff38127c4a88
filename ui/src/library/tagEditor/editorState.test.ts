import { describe, expect, it } from 'vitest';
import type { Track } from '../../domain/track';
import { editorReducer, initialEditorState, PreviewUrls, previewUrlOf, type ObjectUrls } from './editorState';

const track = (name: string, coverUrl: string | null = null): Track => ({
  id: `/m/${name}.mp3`,
  name,
  artist: 'A',
  album: 'B',
  duration: 1,
  size: 1,
  path: `/m/${name}.mp3`,
  coverUrl,
});

describe('editorReducer', () => {
  it('a reset starts a new session from the track, discarding edits, picture and error', () => {
    let state = initialEditorState(track('one'));
    state = editorReducer(state, { type: 'edit', field: 'title', value: 'edited' });
    state = editorReducer(state, {
      type: 'choosePicture',
      picture: { file: new Blob(), mime: 'image/png', url: 'blob:1' },
    });
    state = editorReducer(state, { type: 'saveFailed', session: state.session, failure: { kind: 'write' } });
    expect(state).toMatchObject({ draft: { title: 'edited' }, failure: { kind: 'write' } });
    const next = editorReducer(state, { type: 'reset', track: track('two') });
    expect(next).toEqual({
      draft: { title: 'two', artist: 'A', album: 'B', lyrics: '' },
      original: { title: 'two', artist: 'A', album: 'B', lyrics: '' },
      picture: null,
      saving: false,
      failure: null,
      session: state.session + 1,
    });
  });

  it('a refresh of the same track keeps the fields the user edited and takes the new texts in the others', () => {
    let state = initialEditorState(track('one'));
    state = editorReducer(state, { type: 'edit', field: 'title', value: 'typed' });
    // Typed back to what it was: untouched again.
    state = editorReducer(state, { type: 'edit', field: 'album', value: 'B' });
    const fresh = { ...track('tagged'), artist: 'Tag Artist', album: 'Tag Album', lyrics: 'la' };
    const next = editorReducer(state, { type: 'refresh', track: fresh });
    expect(next.draft).toEqual({ title: 'typed', artist: 'Tag Artist', album: 'Tag Album', lyrics: 'la' });
    expect(next.original).toEqual({ title: 'tagged', artist: 'Tag Artist', album: 'Tag Album', lyrics: 'la' });
    expect(next.session).toBe(state.session);
  });

  it('a save’s end touches only the session it started in', () => {
    let state = editorReducer(initialEditorState(track('one')), { type: 'saveStarted' });
    const started = state.session;
    expect(state.saving).toBe(true);
    // The track changed while the save ran: the new session is not saving and shows no error.
    state = editorReducer(state, { type: 'reset', track: track('two') });
    state = editorReducer(state, { type: 'saveFailed', session: started, failure: { kind: 'path' } });
    expect(state.failure).toBeNull();
    state = editorReducer(state, { type: 'saveStarted' });
    state = editorReducer(state, { type: 'saveEnded', session: started });
    expect(state.saving).toBe(true);
    state = editorReducer(state, { type: 'saveEnded', session: state.session });
    expect(state.saving).toBe(false);
  });

  it('saving again clears the previous error', () => {
    let state = initialEditorState(track('one'));
    state = editorReducer(state, { type: 'saveFailed', session: state.session, failure: { kind: 'write' } });
    expect(editorReducer(state, { type: 'saveStarted' }).failure).toBeNull();
  });

  it('previews the chosen picture, else the track’s cover, else nothing', () => {
    const state = initialEditorState(track('one'));
    expect(previewUrlOf(state, track('one'))).toBeNull();
    expect(previewUrlOf(state, track('one', 'data:image/png;base64,AA'))).toBe('data:image/png;base64,AA');
    const chosen = editorReducer(state, {
      type: 'choosePicture',
      picture: { file: new Blob(), mime: '', url: 'blob:9' },
    });
    expect(previewUrlOf(chosen, track('one', 'data:x'))).toBe('blob:9');
  });
});

describe('PreviewUrls', () => {
  function urls() {
    let n = 0;
    const live = new Set<string>();
    const fake: ObjectUrls = {
      create: () => {
        const url = `blob:${++n}`;
        live.add(url);
        return url;
      },
      revoke: (url) => {
        if (!live.delete(url)) throw new Error(`revoked twice or never made: ${url}`);
      },
    };
    return { previews: new PreviewUrls(fake), live };
  }

  it('releases a replaced picture and the unsaved one when the edits are discarded', () => {
    const { previews, live } = urls();
    previews.choose(new Blob());
    const second = previews.choose(new Blob());
    expect([...live]).toEqual([second]);
    previews.release();
    previews.release();
    expect(live.size).toBe(0);
  });

  it('a saved picture stays; a failed one comes back to the dialog or is released', () => {
    const { previews, live } = urls();
    const saved = previews.choose(new Blob());
    previews.handOver(saved);
    previews.release();
    expect(live.has(saved)).toBe(true);

    const failed = previews.choose(new Blob());
    previews.handOver(failed);
    previews.reclaim(failed);
    previews.release();
    expect(live.has(failed)).toBe(false);

    // A failure after the dialog moved on to a newer picture releases the old one only.
    const old = previews.choose(new Blob());
    previews.handOver(old);
    const newer = previews.choose(new Blob());
    previews.reclaim(old);
    expect(live.has(old)).toBe(false);
    expect(live.has(newer)).toBe(true);

    const stale = previews.choose(new Blob());
    previews.handOver(stale);
    previews.release();
    previews.discard(stale);
    expect([...live]).toEqual([saved]);
  });
});
