export * from './lookup';
export { t, mainTable, AUTHOR_NAME, AUTHOR_HOME_URL, type MainKey } from './mainTable';
