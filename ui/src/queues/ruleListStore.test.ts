import { describe, expect, it } from 'vitest';
import { RULE_LISTS_KEY, RuleListStore } from './ruleListStore';
import type { RuleList } from './ruleLists';

function memoryStorage() {
  const items = new Map<string, string>();
  return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
}

const draft: RuleList = { id: '', name: 'Jazz', match: 'all', rules: [], order: null, limit: null };

describe('the store of lists by rules', () => {
  it('keeps new, changed, copied and removed lists across a restart', () => {
    const storage = memoryStorage();
    let n = 0;
    const store = new RuleListStore(storage, () => `id${(n += 1)}`);
    const kept = store.save(draft);
    expect(kept.id).toBe('id1');
    store.save({ ...kept, name: 'Cool Jazz' });
    const copy = store.duplicate(kept.id);
    store.save({ ...draft, name: 'Last' });
    store.remove('id3');
    expect(copy?.name).toBe('Cool Jazz (2)');
    const again = new RuleListStore(storage);
    expect(again.getSnapshot().map((l) => [l.id, l.name])).toEqual([
      ['id1', 'Cool Jazz'],
      ['id2', 'Cool Jazz (2)'],
    ]);
  });

  it('starts empty on a record that cannot be read', () => {
    const storage = memoryStorage();
    storage.setItem(RULE_LISTS_KEY, '{not json');
    expect(new RuleListStore(storage).getSnapshot()).toEqual([]);
  });
});
