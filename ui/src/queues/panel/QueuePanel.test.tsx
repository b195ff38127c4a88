import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { Track } from '../../domain/track';
import { createDefaultQueues, type Queue } from '../queueOps';
import { QueuePanel, type QueuePanelProps } from './QueuePanel';
import { useQueuePanelUi } from './useQueuePanelUi';

const track = (id: string, name: string, artist = 'Unknown Artist'): Track => ({
  id,
  name,
  artist,
  album: 'Unknown Album',
  duration: 0,
  size: 0,
  path: id,
});

const songs = [
  track('a', 'Alpha', 'Noa'),
  track('b', 'Beta'),
  track('c', 'Gamma', 'Avi'),
  track('b', 'Beta'),
  track('d', 'Delta'),
];

function queuesWith(active: Partial<Queue> & { id: number }): Queue[] {
  return createDefaultQueues().map((q) => (q.id === active.id ? { ...q, ...active } : q));
}

type Ops = Required<
  Pick<
    QueuePanelProps,
    | 'onSwitchQueue'
    | 'onPlayTrackAtIndex'
    | 'onRemoveTrack'
    | 'onClearQueue'
    | 'onShuffleQueue'
    | 'onReorderQueue'
    | 'onRenameQueue'
    | 'onDuplicateQueue'
    | 'onMoveTrackToQueue'
  >
>;

function makeOps(): { [K in keyof Ops]: ReturnType<typeof vi.fn> & Ops[K] } {
  return {
    onSwitchQueue: vi.fn(),
    onPlayTrackAtIndex: vi.fn(),
    onRemoveTrack: vi.fn(),
    onClearQueue: vi.fn(),
    onShuffleQueue: vi.fn(),
    onReorderQueue: vi.fn(),
    onRenameQueue: vi.fn(),
    onDuplicateQueue: vi.fn(),
    onMoveTrackToQueue: vi.fn(),
  };
}

function setup(overrides: Partial<QueuePanelProps> = {}) {
  const ops = makeOps();
  const props: QueuePanelProps = {
    queues: queuesWith({ id: 2, tracks: songs, currentIndex: 3 }),
    activeQueueId: 2,
    currentTrack: songs[3],
    ...ops,
    ...overrides,
  };
  const view = render(<QueuePanel {...props} />);
  const rerender = (more: Partial<QueuePanelProps>) => view.rerender(<QueuePanel {...props} {...more} />);
  return { ops, props, view, rerender };
}

const rows = () => screen.queryAllByTestId('queue-row');
const rowNames = () => rows().map((r) => within(r).getByText(/Alpha|Beta|Gamma|Delta|Song/).textContent);
const rowNumbers = () => rows().map((r) => r.getAttribute('data-index'));
const button = (name: string) => screen.getByRole('button', { name });

afterEach(() => vi.restoreAllMocks());

describe('header', () => {
  it('offers close and pin only when the shell gives them, and names the pin by its state', () => {
    const { rerender } = setup();
    expect(screen.queryByRole('button', { name: 'סגור תור' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'הצמד תור' })).toBeNull();
    const onClose = vi.fn();
    const onTogglePin = vi.fn();
    rerender({ onClose, onTogglePin });
    fireEvent.click(button('סגור תור'));
    fireEvent.click(button('הצמד תור'));
    expect(onClose).toHaveBeenCalledOnce();
    expect(onTogglePin).toHaveBeenCalledOnce();
    rerender({ onClose, onTogglePin, isPinned: true, lang: 'en' });
    expect(button('Unpin Queue').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('Playback Queue')).toBeTruthy();
  });

  it('labels the queue button with the name, or "Queue n" for an empty name, and the number of entries', () => {
    const { rerender } = setup({ lang: 'en' });
    const queueButton = screen.getByTestId('queue-button');
    expect(queueButton.textContent).toBe('תור 35');
    rerender({ lang: 'en', queues: queuesWith({ id: 2, name: '', tracks: [] }) });
    expect(screen.getByTestId('queue-button').textContent).toBe('Queue 3');
    expect(screen.queryByTestId('queue-count-badge')).toBeNull();
  });
});

describe('queue picker', () => {
  it('lists the first five queues, all twenty on request, and switches with a click', () => {
    const { ops } = setup({
      lang: 'en',
      queues: queuesWith({ id: 2, tracks: songs, currentIndex: 3 }).map((q) =>
        q.id === 12 ? { ...q, name: 'Road' } : q,
      ),
    });
    fireEvent.click(screen.getByTestId('queue-button'));
    const picker = screen.getByTestId('queue-picker');
    expect(screen.getByTestId('queue-button').getAttribute('aria-expanded')).toBe('true');
    const cells = () =>
      within(picker)
        .getAllByRole('button')
        .filter((b) => b.title !== '');
    expect(cells().map((c) => c.textContent)).toEqual(['1', '2', '3 5', '4', '5']);
    expect(within(picker).getByRole('button', { name: 'תור 3, 5 tracks' }).getAttribute('aria-current')).toBe('true');
    fireEvent.click(within(picker).getByText('Show all 20 queues'));
    expect(cells()).toHaveLength(20);
    expect(cells()[12].title).toBe('Road');
    fireEvent.click(within(picker).getByText('Show Less'));
    expect(cells()).toHaveLength(5);
    fireEvent.click(within(picker).getByText('Show all 20 queues'));
    fireEvent.click(within(picker).getByRole('button', { name: 'Road · Queue 13' }));
    expect(ops.onSwitchQueue).toHaveBeenCalledWith(12);
    expect(screen.queryByTestId('queue-picker')).toBeNull();
    // The choice of all twenty lasts while the panel is open.
    fireEvent.click(screen.getByTestId('queue-button'));
    expect(cells()).toHaveLength(20);
  });

  it('shuts on a press outside the header and the picker, on Escape and on the queue button, not on a press inside', () => {
    setup();
    const open = () => fireEvent.click(screen.getByTestId('queue-button'));
    open();
    fireEvent.mouseDown(within(screen.getByTestId('queue-picker')).getByText('בחר תור השמעה'));
    fireEvent.mouseDown(screen.getByTestId('queue-header'));
    expect(screen.getByTestId('queue-picker')).toBeTruthy();
    fireEvent.mouseDown(screen.getByTestId('queue-toolbar'));
    expect(screen.queryByTestId('queue-picker')).toBeNull();
    open();
    fireEvent.keyDown(within(screen.getByTestId('queue-picker')).getAllByRole('button')[0], { key: 'Escape' });
    expect(screen.queryByTestId('queue-picker')).toBeNull();
    expect(document.activeElement).toBe(screen.getByTestId('queue-button'));
    open();
    open();
    expect(screen.queryByTestId('queue-picker')).toBeNull();
  });
});

describe('rename editor', () => {
  it.each([
    { name: 'Favourites', typed: '  New name ', key: 'Enter', saved: '  New name ' },
    // An empty name is handed over as it is; the header then shows "Queue n".
    { name: 'Favourites', typed: '', key: 'Enter', saved: '' },
    // An empty name opens with the default name.
    { name: '', typed: null, key: 'Enter', saved: 'תור 3' },
    { name: 'Favourites', typed: 'Other', key: 'Escape', saved: null },
  ])('name "$name", typed "$typed", $key → $saved', ({ name, typed, key, saved }) => {
    const { ops } = setup({ queues: queuesWith({ id: 2, name, tracks: songs }) });
    fireEvent.click(button('שנה שם'));
    const field = screen.getByRole('textbox', { name: 'שם התור' }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe(name || 'תור 3');
    if (typed !== null) fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key });
    if (saved === null) expect(ops.onRenameQueue).not.toHaveBeenCalled();
    else expect(ops.onRenameQueue).toHaveBeenCalledWith(2, saved);
    expect(screen.queryByTestId('rename-editor')).toBeNull();
    expect(document.activeElement).toBe(button('שנה שם'));
  });

  it('saves with ✓ and shuts with × without a change', () => {
    const { ops } = setup({ lang: 'en' });
    fireEvent.click(button('Rename'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Queue name' }), { target: { value: 'Mine' } });
    fireEvent.click(button('Save name'));
    expect(ops.onRenameQueue).toHaveBeenCalledWith(2, 'Mine');
    fireEvent.click(button('Rename'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Queue name' }), { target: { value: 'Not this' } });
    fireEvent.click(button('Cancel rename'));
    expect(ops.onRenameQueue).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('queue-button')).toBeTruthy();
  });
});

describe('toolbar', () => {
  it('on an empty queue offers only import, the empty hint, and no search', () => {
    setup({ lang: 'en', queues: queuesWith({ id: 2, tracks: [] }) });
    const toolbar = screen.getByTestId('queue-toolbar');
    expect(
      within(toolbar)
        .getAllByRole('button')
        .map((b) => b.getAttribute('aria-label')),
    ).toEqual(['Import Playlist (JSON or M3U)']);
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByText('This queue is empty')).toBeTruthy();
    expect(screen.getByText('Drag files here or add songs from the folder browser to fill the queue.')).toBeTruthy();
  });

  it('keeps import and export disabled until the playlist operations are handed in, then calls them', () => {
    const { rerender } = setup({ lang: 'en' });
    expect((button('Import Playlist (JSON or M3U)') as HTMLButtonElement).disabled).toBe(true);
    expect((button('Export Playlist (JSON or M3U)') as HTMLButtonElement).disabled).toBe(true);
    const onImportPlaylist = vi.fn();
    const onExportPlaylist = vi.fn();
    rerender({ lang: 'en', onImportPlaylist, onExportPlaylist });
    fireEvent.click(button('Import Playlist (JSON or M3U)'));
    fireEvent.click(button('Export Playlist (JSON or M3U)'));
    expect(onImportPlaylist).toHaveBeenCalledOnce();
    expect(onExportPlaylist).toHaveBeenCalledOnce();
  });

  it('counts the entries and shuffles and clears without asking', () => {
    const { ops } = setup({ lang: 'en' });
    expect(screen.getByTestId('queue-tracks-count').textContent).toBe('5 tracks');
    fireEvent.click(button('Shuffle'));
    fireEvent.click(button('Clear'));
    expect(ops.onShuffleQueue).toHaveBeenCalledOnce();
    expect(ops.onClearQueue).toHaveBeenCalledOnce();
  });

  it('duplicates onto a queue chosen among all but the active one', () => {
    const { ops } = setup({ lang: 'en' });
    const duplicate = button('Duplicate this queue to another');
    fireEvent.click(duplicate);
    expect(duplicate.getAttribute('aria-pressed')).toBe('true');
    const chooser = screen.getByTestId('duplicate-chooser');
    expect(within(chooser).getByText('Select target queue to duplicate:')).toBeTruthy();
    const cells = within(chooser)
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-label') !== 'Close');
    expect(cells.map((c) => c.textContent)).toEqual(['1', '2', ...Array.from({ length: 17 }, (_, i) => String(i + 4))]);
    // The first target takes the focus, so the chooser is reached from the keyboard.
    expect(document.activeElement).toBe(cells[0]);
    fireEvent.click(within(chooser).getByRole('button', { name: 'תור 8' }));
    expect(ops.onDuplicateQueue).toHaveBeenCalledWith(2, 7);
    expect(screen.queryByTestId('duplicate-chooser')).toBeNull();
    fireEvent.click(duplicate);
    fireEvent.click(within(screen.getByTestId('duplicate-chooser')).getByRole('button', { name: 'Close' }));
    expect(screen.queryByTestId('duplicate-chooser')).toBeNull();
    expect(ops.onDuplicateQueue).toHaveBeenCalledOnce();
  });
});

describe('unavailable entries', () => {
  const marked = [
    track('a', 'Alpha', 'Noa'),
    { ...track('gone', 'Gone'), unavailable: true },
    track('c', 'Gamma'),
    { ...track('', 'Nowhere'), unavailable: true },
  ];

  it('marks them in words that are part of the row name, and removes them all in one step', () => {
    const { ops } = setup({ lang: 'en', queues: queuesWith({ id: 2, tracks: marked }), currentTrack: null });
    const names = rows().map((row) => within(row).getAllByRole('button')[0].textContent);
    expect(names).toEqual(['1AlphaNoa', '2GoneUnavailable', '3Gamma', '4NowhereUnavailable']);
    expect(within(rows()[1]).getAllByRole('button')[0].getAttribute('title')).toBe("This entry's file cannot be found");
    fireEvent.click(button('Remove the entries whose files cannot be found from the queue (2)'));
    expect(ops.onReorderQueue.mock.calls[0][0].map((t: Track) => t.name)).toEqual(['Alpha', 'Gamma']);
  });

  it('offers no removal while every entry is available; Hebrew names the marker in Hebrew', () => {
    setup({ lang: 'en' });
    expect(screen.queryByTestId('remove-unavailable')).toBeNull();
    cleanup();
    setup({ queues: queuesWith({ id: 2, tracks: marked }), currentTrack: null });
    expect(screen.getAllByTestId('row-unavailable').map((label) => label.textContent)).toEqual(['לא זמין', 'לא זמין']);
    expect(screen.getByTestId('remove-unavailable').textContent).toBe('הסר 2 לא זמינים');
  });
});

describe('search', () => {
  it('filters by name or artist, keeps each entry its number in the whole queue, and says when nothing matches', () => {
    const { ops } = setup({ lang: 'en' });
    const field = screen.getByRole('textbox', { name: 'Search in queue...' });
    fireEvent.change(field, { target: { value: 'AVI' } });
    expect(rowNames()).toEqual(['Gamma']);
    expect(within(rows()[0]).getByText('3')).toBeTruthy();
    fireEvent.click(rows()[0]);
    expect(ops.onPlayTrackAtIndex).toHaveBeenCalledWith(2);
    fireEvent.change(field, { target: { value: 'zzz' } });
    expect(rows()).toHaveLength(0);
    expect(screen.getByText('No matching songs in queue')).toBeTruthy();
    fireEvent.click(button('Clear search'));
    expect(rows()).toHaveLength(5);
    expect(screen.queryByRole('button', { name: 'Clear search' })).toBeNull();
  });

  it('stays when another queue becomes active and filters that one', () => {
    const other = [track('x', 'Beta Blues'), track('y', 'Omega')];
    const queues = queuesWith({ id: 2, tracks: songs }).map((q) => (q.id === 5 ? { ...q, tracks: other } : q));
    const { rerender } = setup({ queues });
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'beta' } });
    expect(rowNumbers()).toEqual(['1', '3']);
    rerender({ queues, activeQueueId: 5, currentTrack: null });
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('beta');
    expect(rowNumbers()).toEqual(['0']);
  });
});

describe('rows', () => {
  it('plays, removes and moves by the index in the whole queue; the buttons do not play', () => {
    const { ops } = setup();
    const third = rows()[2];
    fireEvent.click(within(third).getByRole('button', { name: 'הסר מהתור' }));
    expect(ops.onRemoveTrack).toHaveBeenCalledWith(2);
    fireEvent.click(within(third).getByRole('button', { name: 'העבר למעלה' }));
    expect(ops.onReorderQueue.mock.calls[0][0].map((t: Track) => t.name)).toEqual([
      'Alpha',
      'Gamma',
      'Beta',
      'Beta',
      'Delta',
    ]);
    fireEvent.click(within(third).getByRole('button', { name: 'העבר למטה' }));
    expect(ops.onReorderQueue.mock.calls[1][0].map((t: Track) => t.name)).toEqual([
      'Alpha',
      'Beta',
      'Beta',
      'Gamma',
      'Delta',
    ]);
    expect(ops.onPlayTrackAtIndex).not.toHaveBeenCalled();
    fireEvent.click(within(third).getByText('Gamma'));
    expect(ops.onPlayTrackAtIndex).toHaveBeenCalledWith(2);
  });

  it('disables move up on the first entry and move down on the last, also while a search shows them alone', () => {
    setup();
    const up = (row: HTMLElement) => within(row).getByRole('button', { name: 'העבר למעלה' }) as HTMLButtonElement;
    const down = (row: HTMLElement) => within(row).getByRole('button', { name: 'העבר למטה' }) as HTMLButtonElement;
    expect([up(rows()[0]).disabled, down(rows()[0]).disabled]).toEqual([true, false]);
    expect([up(rows()[4]).disabled, down(rows()[4]).disabled]).toEqual([false, true]);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'gamma' } });
    expect([up(rows()[0]).disabled, down(rows()[0]).disabled]).toEqual([false, false]);
  });

  it("moving up while a search hides the neighbour swaps with the whole queue's previous entry", () => {
    const { ops } = setup();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'delta' } });
    fireEvent.click(within(rows()[0]).getByRole('button', { name: 'העבר למעלה' }));
    expect(ops.onReorderQueue.mock.calls[0][0].map((t: Track) => t.name)).toEqual([
      'Alpha',
      'Beta',
      'Gamma',
      'Delta',
      'Beta',
    ]);
  });

  it('marks only the entry at the current index as active when the track stands twice', () => {
    setup();
    const active = rows().filter((r) => r.classList.contains('track-item-active'));
    expect(active.map((r) => r.getAttribute('data-index'))).toEqual(['3']);
    expect(active[0].getAttribute('aria-current')).toBe('true');
    // The active row carries the play mark instead of its number.
    expect(within(active[0]).queryByText('4')).toBeNull();
    expect(within(rows()[1]).getByText('2')).toBeTruthy();
    // Nothing is marked while nothing plays.
    cleanupAndRender({ currentTrack: null });
    expect(rows().filter((r) => r.classList.contains('track-item-active'))).toHaveLength(0);
  });

  it('moves an entry to a queue chosen among all but the active one, one chooser at a time', () => {
    const { ops } = setup({ lang: 'en' });
    fireEvent.click(within(rows()[1]).getByRole('button', { name: 'Move to another queue' }));
    fireEvent.click(within(rows()[4]).getByRole('button', { name: 'Move to another queue' }));
    const choosers = screen.getAllByTestId('move-chooser');
    expect(choosers).toHaveLength(1);
    expect(within(choosers[0]).getByText('Move track to queue:')).toBeTruthy();
    const targets = within(choosers[0])
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-label') !== 'Close');
    expect(targets.map((b) => b.textContent)).not.toContain('3');
    expect(targets).toHaveLength(19);
    fireEvent.click(within(choosers[0]).getByRole('button', { name: 'תור 1' }));
    expect(ops.onMoveTrackToQueue).toHaveBeenCalledWith(4, 0);
    expect(ops.onPlayTrackAtIndex).not.toHaveBeenCalled();
    expect(screen.queryByTestId('move-chooser')).toBeNull();
    // Its own button opens and shuts it, and so does Escape.
    const move = within(rows()[0]).getByRole('button', { name: 'Move to another queue' });
    fireEvent.click(move);
    expect(move.getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(move);
    expect(screen.queryByTestId('move-chooser')).toBeNull();
    fireEvent.click(move);
    fireEvent.keyDown(within(screen.getByTestId('move-chooser')).getAllByRole('button')[1], { key: 'Escape' });
    expect(screen.queryByTestId('move-chooser')).toBeNull();
  });

  it('plays from the keyboard and moves the focus between rows with the arrows', () => {
    const { ops } = setup();
    const main = (row: HTMLElement) => row.querySelector<HTMLElement>('[data-row-main]')!;
    main(rows()[0]).focus();
    fireEvent.keyDown(main(rows()[0]), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(main(rows()[1]));
    fireEvent.keyDown(main(rows()[1]), { key: 'End' });
    expect(document.activeElement).toBe(main(rows()[4]));
    fireEvent.keyDown(main(rows()[4]), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(main(rows()[4]));
    // Enter on a button clicks it; the click reaches the row.
    fireEvent.click(main(rows()[4]), { detail: 0 });
    expect(ops.onPlayTrackAtIndex).toHaveBeenCalledWith(4);
  });
});

describe('long queues', () => {
  const many = Array.from({ length: 5000 }, (_, i) => track(`t${i}`, `Song ${i}`));

  it('draws only the rows near the screen and scrolls the active row into view, smoothly when it changes', () => {
    const scrollTo = vi.fn();
    vi.spyOn(Element.prototype, 'scrollTo').mockImplementation(scrollTo);
    vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(520);
    const queues = queuesWith({ id: 0, tracks: many, currentIndex: 4000 });
    const { rerender } = setup({ queues, activeQueueId: 0, currentTrack: many[4000] });
    expect(rows().length).toBeLessThan(40);
    // Opening shows the active row at once: its bottom at the list's bottom edge.
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 4001 * 52 - 520, behavior: 'auto' });
    const scroller = screen.getByRole('list').parentElement!;
    act(() => {
      scroller.scrollTop = 4001 * 52 - 520;
      fireEvent.scroll(scroller);
    });
    expect(screen.getByText('Song 4000')).toBeTruthy();
    // A change of the current entry moves by the least distance, smoothly.
    rerender({
      queues: queuesWith({ id: 0, tracks: many, currentIndex: 10 }),
      activeQueueId: 0,
      currentTrack: many[10],
    });
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 10 * 52, behavior: 'smooth' });
    // A row already in view does not move the list.
    const calls = scrollTo.mock.calls.length;
    act(() => {
      scroller.scrollTop = 0;
      fireEvent.scroll(scroller);
    });
    rerender({ queues: queuesWith({ id: 0, tracks: many, currentIndex: 3 }), activeQueueId: 0, currentTrack: many[3] });
    expect(scrollTo.mock.calls.length).toBe(calls);
  });
});

describe('state kept by the owner', () => {
  function Owned({ shown }: { shown: boolean }) {
    const ui = useQueuePanelUi();
    return shown ? (
      <QueuePanel
        queues={queuesWith({ id: 0, tracks: songs })}
        activeQueueId={0}
        currentTrack={null}
        {...makeOps()}
        ui={ui}
      />
    ) : null;
  }

  it('survives the panel being shut and shown again; without an owner it starts afresh', () => {
    const { rerender } = render(<Owned shown />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'gamma' } });
    fireEvent.click(screen.getByTestId('queue-button'));
    rerender(<Owned shown={false} />);
    rerender(<Owned shown />);
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('gamma');
    expect(screen.getByTestId('queue-picker')).toBeTruthy();

    const own = () => (
      <QueuePanel queues={queuesWith({ id: 0, tracks: songs })} activeQueueId={0} currentTrack={null} {...makeOps()} />
    );
    const second = render(own());
    fireEvent.change(within(second.container).getByRole('textbox'), { target: { value: 'gamma' } });
    second.unmount();
    const third = render(own());
    expect((within(third.container).getByRole('textbox') as HTMLInputElement).value).toBe('');
  });
});

function cleanupAndRender(overrides: Partial<QueuePanelProps>) {
  cleanup();
  setup(overrides);
}

describe('import progress', () => {
  it('says how far an import is, in either language, and goes once it is over', () => {
    const { rerender } = setup({ lang: 'en', importProgress: { step: 'reading' } });
    expect(screen.getByRole('status').textContent).toBe('Reading the playlist...');
    expect(screen.queryByRole('progressbar')).toBeNull();

    rerender({ lang: 'en', importProgress: { step: 'tags', done: 25000, total: 100000 } });
    expect(screen.getByRole('status').textContent).toBe('Reading the tags: 25,000 of 100,000');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('25000');

    rerender({ lang: 'he', importProgress: { step: 'checking', done: 5000, total: 100000 } });
    expect(screen.getByRole('status').textContent).toBe('בודק את הקבצים: 5,000 מתוך 100,000');

    rerender({ importProgress: null });
    expect(screen.queryByTestId('import-progress')).toBeNull();
  });
});
