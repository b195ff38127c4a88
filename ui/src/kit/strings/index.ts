// The page's texts: the lookup API and every string table.
export * from './lookup';
export { t, mainTable, AUTHOR_NAME, AUTHOR_HOME_URL, type MainKey } from './main';
export { lt, libraryStrings } from './library';
export { pbt, playerBarStrings } from './playerBar';
export { eqt, equalizerStrings } from './equalizer';
export { qpt, queuePanelStrings } from './queuePanel';
export { pit, playlistImportStrings, type PlaylistImportKey } from './playlistImport';
export * from './plural';
export { ct, countStrings, type CountKey } from './counts';
export {
  het,
  hostErrorStrings,
  hostErrorText,
  isHostErrorCode,
  isKnownHostError,
  type HostErrorCode,
} from './hostErrors';
export { ttt, trackTagsStrings, type TrackTagsKey } from './trackTags';
