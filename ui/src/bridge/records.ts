// The JSON records that cross the command bridge, as the host writes them.

export interface ScannedTrack {
  id: string;
  name: string;
  artist: string;
  album: string;
  /** Seconds; 0 when unknown, null when the host could not represent it. */
  duration: number | null;
  size: number;
  coverUrl: null;
  lyrics: null;
  path: string;
  metadataLoaded: boolean;
}

export interface ScannedFolder {
  name: string;
  path: string;
  subfolders: ScannedFolder[];
  tracks: ScannedTrack[];
}

/** Tags of one file; null means the file holds no such item. */
export interface MetadataResult {
  title: string | null;
  artist: string | null;
  album: string | null;
  coverUrl: string | null;
  lyrics: string | null;
}

/** Tag changes for one file; absent or null leaves the item as it is. */
export interface Mp3Tags {
  title?: string | null;
  artist?: string | null;
  album?: string | null;
  unsyncedLyrics?: string | null;
  /** Image bytes in standard Base64, without a "data:" prefix. */
  coverImageBase64?: string | null;
  /** MIME type of that image; "image/jpeg" when absent. */
  coverImageMime?: string | null;
}

/**
 * One answer of the batch tag command, in the order of the paths asked for.
 * The picture stays in the file: `coverVersion` is null when there is none,
 * else text that changes with the file, for the host's cover address.
 */
export interface BatchTagRecord {
  filePath: string;
  title: string | null;
  artist: string | null;
  album: string | null;
  lyrics: string | null;
  coverVersion: string | null;
  /** Why the file could not be read (the tags are then null). */
  error: string | null;
  /** Seconds (0 when unknown), only when lengths were asked for and the file could be read. */
  duration?: number | null;
  // The sorting tags, each only where the file has it (`artists` only with more than one).
  albumArtist?: string;
  artists?: string[];
  trackNumber?: number;
  trackTotal?: number;
  discNumber?: number;
  discTotal?: number;
  year?: string;
  genres?: string[];
  composer?: string;
}

/**
 * A track's loudness (track_loudness, measure_loudness): gains in dB towards
 * -18 LUFS and linear sample peaks, null where unknown. A measured track has
 * track values only; "none" has none.
 */
export interface LoudnessRecord {
  source: 'tags' | 'measured' | 'none';
  trackGain: number | null;
  trackPeak: number | null;
  albumGain: number | null;
  albumPeak: number | null;
}
