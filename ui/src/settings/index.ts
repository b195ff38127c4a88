// The settings: their descriptors, the store, the sound binding.
export * from './descriptor';
export * from './eqRecord';
export * from './settings';
export * from './store';
export * from './sound';
export * from './useSetting';
