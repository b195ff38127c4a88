// Files the user picks and keeps (playlists, backups): the host's open and
// save dialogs, its text-file commands, the page's message box and the log,
// in one place, so features that read or write such files share one shape
// and tests hand in only the parts they replace.
import { getHost, type DialogFilter, type MessageOptions } from '../host';
import { readTextFile, writeTextFile } from './commands';

export interface UserFiles {
  /** The one path chosen in the open dialog, or null (cancelled, or anything but one path). */
  openFileDialog(filters: DialogFilter[]): Promise<string | null>;
  /** The path chosen in the save dialog, or null. */
  saveFileDialog(filters: DialogFilter[], suggestedName: string): Promise<string | null>;
  readText(path: string): Promise<string>;
  writeText(path: string, content: string): Promise<unknown>;
  /** The page's message box; never holds up the page. */
  message(text: string, options?: MessageOptions): void;
  /** A log line: the fixed prefix, then the error. */
  log(prefix: string, error: unknown): void;
}

/** What a dialog answered, as one path or null. */
function onePath(answer: unknown): string | null {
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

/** Replacements for some of the parts; a dialog replacement may answer anything, as a host might. */
export type UserFilesOverrides = Partial<Omit<UserFiles, 'openFileDialog' | 'saveFileDialog'>> & {
  openFileDialog?: (filters: DialogFilter[]) => Promise<unknown>;
  saveFileDialog?: (filters: DialogFilter[], suggestedName: string) => Promise<unknown>;
};

/** The host's parts, with `overrides` in their place. */
export function userFiles(overrides: UserFilesOverrides = {}): UserFiles {
  const open = overrides.openFileDialog ?? ((filters: DialogFilter[]) => getHost().openFileDialog({ filters }));
  const save =
    overrides.saveFileDialog ??
    ((filters: DialogFilter[], suggestedName: string) => getHost().saveFileDialog({ filters, suggestedName }));
  return {
    openFileDialog: async (filters) => onePath(await open(filters)),
    saveFileDialog: async (filters, suggestedName) => onePath(await save(filters, suggestedName)),
    readText: overrides.readText ?? readTextFile,
    writeText: overrides.writeText ?? writeTextFile,
    message: overrides.message ?? ((text, options) => void getHost().message(text, options)),
    log: overrides.log ?? ((prefix, error) => console.error(prefix, error)),
  };
}
