// The page's view of the desktop host. Components never talk to the host
// directly: they go through `ui/src/bridge` (typed commands) or this interface,
// so tests can swap in `createFakeHost()` from `./fake`.

/** The eight host commands, the batch form of the tag command, and the page's records. */
export type CommandName =
  | 'scan_directory_native'
  | 'parse_metadata_native'
  | 'parse_metadata_batch'
  | 'audio_files_exist'
  | 'write_mp3_tags'
  | 'read_lrc_file'
  | 'read_text_file'
  | 'write_text_file'
  | 'show_item_in_folder'
  | 'open_external_url'
  | 'watch_library'
  | 'library_last_known'
  | 'page_store_load'
  | 'page_store_write';

/**
 * A request of the tray or the desktop's media controls (MPRIS), as the host
 * sends it (src/shell/mpris.h lists them). Seconds for times; `set-position`
 * names the track it was meant for.
 */
export type MediaActionPayload =
  | 'play'
  | 'pause'
  | 'play-pause'
  | 'stop'
  | 'next'
  | 'prev'
  | { action: 'seek'; offset: number }
  | { action: 'set-position'; position: number; track: string }
  | { action: 'volume'; volume: number }
  | { action: 'speed'; speed: number }
  | { action: 'shuffle'; shuffle: boolean }
  | { action: 'repeat'; repeat: 'off' | 'one' | 'all' | 'folder' }
  | { action: 'open'; path: string };

/** One thing to open from the command line, a later start or "Open with". */
export interface OpenRequestItem {
  /** Absolute path of an audio file, a playlist file or a folder. */
  path: string;
  folder: boolean;
}

/** Events the host sends to the page, with their payloads. */
export interface HostEvents {
  'media-action': MediaActionPayload;
  'scan-progress': { filesSeen: number; tracksFound: number };
  /** Full paths of files and folders dropped on the window. */
  'files-dropped': string[];
  /**
   * Files, folders and playlists to add to the active queue, the first of
   * them to play. Held by the host until the page calls `readyToOpen()`.
   */
  'open-files': OpenRequestItem[];
  /** Files of the watched library folder changed (library/libraryDelta.ts reads it). */
  'library-changed': unknown;
  /** The watched library folder cannot be reached any more (a drive unplugged). */
  'library-offline': { root: string };
  /** The watched library folder, missing until now, is there again. */
  'library-online': { root: string };
}
export type HostEventName = keyof HostEvents;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions extends OpenDialogOptions {
  /** Suggested file name, shown in the name field. */
  suggestedName?: string;
}

/**
 * The player's state for the desktop's media controls (MPRIS: media keys, the
 * sound menu). Every key is optional; the host's src/shell/mpris.h describes
 * the defaults.
 */
export interface PlayerStateReport {
  status?: 'playing' | 'paused' | 'stopped';
  track?: {
    id: string;
    title?: string;
    artist?: string;
    album?: string;
    /** Seconds; 0 when unknown. */
    duration?: number;
    /** Absolute file path, or the http(s) address of a live stream. */
    path?: string;
    /** Absolute path of a cover image file; the host finds the embedded cover itself when absent. */
    art?: string;
  } | null;
  /** Seconds into the track at the moment of the report. */
  position?: number;
  /** 0..1, what the player sounds at (0 while muted). */
  volume?: number;
  speed?: number;
  shuffle?: boolean;
  repeat?: 'off' | 'one' | 'all' | 'folder';
  /** False for a live stream. */
  canSeek?: boolean;
  /** True on the report that follows a jump in the position. */
  seeked?: boolean;
}

export interface MessageOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
}

/** The desktop's light or dark preference, null while it states none. */
export type DesktopColorScheme = 'dark' | 'light' | null;

export interface HostApi {
  /**
   * Runs a host command. Resolves with the parsed JSON result; rejects with the
   * error text itself (a string, never an Error object).
   */
  invoke<T = unknown>(command: CommandName, args: Record<string, unknown>): Promise<T>;
  /** Subscribes to a host event; the returned function unsubscribes. */
  listen<E extends HostEventName>(event: E, handler: (payload: HostEvents[E]) => void): () => void;
  /** Folder picker; resolves with the chosen absolute path or null when cancelled. */
  openFolderDialog(options?: OpenDialogOptions): Promise<string | null>;
  /** Single-file picker; resolves with the chosen absolute path or null. */
  openFileDialog(options?: OpenDialogOptions): Promise<string | null>;
  /** Save dialog; resolves with the chosen absolute path or null. */
  saveFileDialog(options?: SaveDialogOptions): Promise<string | null>;
  /** Native message box; resolves when it is shown (it never holds up the page). */
  message(text: string, options?: MessageOptions): Promise<void>;
  /**
   * Mini-player window requests. A size below 900 × 650 puts the window in
   * mini mode (its minimum size follows); keeping it on top is granted only in
   * mini mode, so resize first, then ask for on-top. Growing back to a normal
   * size leaves mini mode and drops on-top. Refusals reject with the reason.
   */
  setWindowSize(width: number, height: number): Promise<void>;
  setAlwaysOnTop(onTop: boolean): Promise<void>;
  /**
   * Switches the same window to the mini-player (its last size, kept on top,
   * where the window stands) or back to the full window (its size and place
   * from before the switch, maximized if it was). The window is never hidden
   * or made anew on the way.
   */
  setMiniPlayer(mini: boolean): Promise<void>;
  /**
   * Any other window request by name ("setSize", "setAlwaysOnTop" and
   * "setMiniPlayer" are the three above); the host refuses every other one with an error string.
   */
  windowRequest(action: string, args?: Record<string, unknown>): Promise<void>;
  /**
   * Tells the host the player's state for the desktop's media controls. Fire
   * and forget; send it on every change, and while only the position moves no
   * more than every few seconds (the host extrapolates the position).
   */
  reportPlayerState(state: PlayerStateReport): void;
  /**
   * Tells the host the page listens for "open-files" now; what it held since
   * the start (the command line) arrives then.
   */
  readyToOpen(): void;
  /**
   * Follows the desktop's light or dark preference (null: none known): the
   * listener hears the current one once the host is reached, then every
   * change, until the returned function is called.
   */
  watchColorScheme(listener: (scheme: DesktopColorScheme) => void): () => void;
  /** Address under which the host serves the local file at `path` byte for byte. */
  fileUrl(path: string): string;
  /**
   * Address of the picture embedded in the audio file at `path`, which the
   * host reads from the file when it is shown; `version` is the one the batch
   * tag command gave, so a changed file's picture gets a new address.
   */
  coverUrl(path: string, version: string): string;
  /**
   * Address a media element should play for `path`: `fileUrl(path)`, or the
   * host's on-the-fly PCM decoding of an Ogg file where the engine cannot play Ogg.
   */
  mediaUrl(path: string): string;
}
