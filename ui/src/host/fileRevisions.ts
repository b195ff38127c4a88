// Revisions of the media addresses of files the page has had rewritten (a tag
// save). A player part-way through a file when it is rewritten keeps reading
// the content it started with under its address (the host keeps that content
// for the addresses it was serving). Every later load of the file gets a new
// address, with the revision in its query, and so reads the new content.

/** Files rewritten during this page's life, with how often. */
const revisions = new Map<string, number>();

/** A per-page start mark, so a reloaded page never repeats an address of the page before it. */
const pageMark = Math.floor(Math.random() * 36 ** 6).toString(36);

/** Notes that the file at `path` has just been rewritten. */
export function markFileRewritten(path: string): void {
  revisions.set(path, (revisions.get(path) ?? 0) + 1);
}

/** `address` (a media address of `path`) with the file's revision, unchanged for a file never rewritten. */
export function revisedAddress(address: string, path: string): string {
  const revision = revisions.get(path);
  if (!revision) return address;
  return `${address}${address.includes('?') ? '&' : '?'}rev=${pageMark}-${revision}`;
}
