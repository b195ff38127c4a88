// A synthetic library shaped like a real one: artists → albums → tracks,
// 20,000 tracks in all, with a few short tracks for the filter to hide.
import type { Track } from '../src/domain/track';
import type { Folder } from '../src/library/model';

export function makeLibrary(trackCount = 20_000, artists = 400, albumsPerArtist = 5): Folder {
  const perAlbum = Math.ceil(trackCount / (artists * albumsPerArtist));
  let made = 0;
  const root: Folder = { name: 'Music', path: '/music', tracks: [], subfolders: [] };
  for (let a = 0; a < artists && made < trackCount; a++) {
    const artistPath = `/music/Artist ${a}`;
    const artist: Folder = { name: `Artist ${a}`, path: artistPath, tracks: [], subfolders: [] };
    for (let b = 0; b < albumsPerArtist && made < trackCount; b++) {
      const albumPath = `${artistPath}/Album ${b}`;
      const tracks: Track[] = [];
      for (let t = 0; t < perAlbum && made < trackCount; t++, made++) {
        const path = `${albumPath}/${String(t + 1).padStart(2, '0')} Song ${made}.mp3`;
        tracks.push({
          id: path,
          name: `${String(t + 1).padStart(2, '0')} Song ${made} ${made % 7 === 0 ? 'Love' : 'Night'}`,
          artist: `Artist ${a}`,
          album: `Album ${b}`,
          duration: made % 50 === 0 ? 12 : 180 + (made % 120),
          size: 5_000_000,
          path,
          coverUrl: null,
          lyrics: null,
          metadataLoaded: false,
        });
      }
      artist.subfolders.push({ name: `Album ${b}`, path: albumPath, tracks, subfolders: [] });
    }
    root.subfolders.push(artist);
  }
  return root;
}
