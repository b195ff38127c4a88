// The user's lists by rules, kept in the page's records as one JSON array and
// written at once after every change. A stored list that cannot be read is
// left out; the others keep working.
import { SnapshotStore } from '../kit/snapshotStore';
import { readStored, writeStored, type StorageLike } from '../kit/storage';
import { duplicateName, ruleListsFromJson, type RuleList } from './ruleLists';

export const RULE_LISTS_KEY = 'tunova-rule-lists';

function readLists(storage: StorageLike | null | undefined): readonly RuleList[] {
  const raw = readStored(storage, RULE_LISTS_KEY);
  if (!raw) return [];
  try {
    return ruleListsFromJson(JSON.parse(raw)) ?? [];
  } catch {
    return [];
  }
}

export class RuleListStore extends SnapshotStore<readonly RuleList[]> {
  constructor(
    private readonly storage: StorageLike | null | undefined,
    private readonly newId: () => string = () => crypto.randomUUID(),
  ) {
    super(readLists(storage));
  }

  /** Keeps a new list, or replaces the list with the same id in its place. Returns the kept list. */
  save = (list: RuleList): RuleList => {
    const lists = this.getSnapshot();
    const kept = list.id === '' ? { ...list, id: this.newId() } : list;
    const at = lists.findIndex((l) => l.id === kept.id);
    this.set(at < 0 ? [...lists, kept] : lists.map((l, i) => (i === at ? kept : l)));
    return kept;
  };

  /** A copy of a list right after it, under the first free "(n)" name. Returns the copy, or null. */
  duplicate = (id: string): RuleList | null => {
    const lists = this.getSnapshot();
    const at = lists.findIndex((l) => l.id === id);
    if (at < 0) return null;
    const source = lists[at];
    const copy: RuleList = {
      ...source,
      id: this.newId(),
      name: duplicateName(
        source.name,
        lists.map((l) => l.name),
      ),
    };
    this.set([...lists.slice(0, at + 1), copy, ...lists.slice(at + 1)]);
    return copy;
  };

  remove = (id: string): void => {
    const lists = this.getSnapshot();
    const next = lists.filter((l) => l.id !== id);
    if (next.length !== lists.length) this.set(next);
  };

  /** Replaces every list (a backup restored); written at once. */
  set = (lists: readonly RuleList[]): void => {
    writeStored(this.storage, RULE_LISTS_KEY, JSON.stringify(lists));
    this.setSnapshot(lists);
  };
}
