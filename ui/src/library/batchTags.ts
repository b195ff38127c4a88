// The batch tag command's records as the enrichment takes them: tags as a
// tag result, the embedded picture as the host's address for it (the page
// never holds a picture's bytes), the sorting tags checked, a failure as its error text, and the
// length when the host measured it.
import type { BatchTagRecord } from '../bridge';
import { readTrackTags } from '../domain/trackTags';
import type { BatchTagAnswer } from './enrichment';
import type { TagResult } from './trackPatch';

export function batchAnswersFrom(
  records: readonly BatchTagRecord[],
  coverUrl: (path: string, version: string) => string,
): BatchTagAnswer[] {
  return records.map((record) => {
    if (typeof record.error === 'string') return { path: record.filePath, error: record.error };
    const result: TagResult = {
      title: record.title,
      artist: record.artist,
      album: record.album,
      lyrics: record.lyrics,
      coverUrl: record.coverVersion === null ? null : coverUrl(record.filePath, record.coverVersion),
      tags: readTrackTags(record),
    };
    if (typeof record.duration === 'number') result.duration = record.duration;
    return { path: record.filePath, result };
  });
}
