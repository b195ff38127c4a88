// The settings: defaults and stored formats, the store, the sound binding.
export * from './defaults';
export * from './store';
export * from './sound';
export * from './useSetting';
