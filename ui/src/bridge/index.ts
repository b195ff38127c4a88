// Host calls for the rest of the page: the typed commands and the facade.
export * from './commands';
export * from './desktop';
export * from './electron-api';
export * from './hostFacade';
export * from './userFiles';
export type * from './records';
