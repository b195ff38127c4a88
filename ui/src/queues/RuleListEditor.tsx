// The editor of a list by rules: its name, whether all or any rules must
// hold, the rules (a field, a condition that fits it and a value), an order
// and an optional limit. It edits a draft and hands the list back only on
// Save, once the list can be kept; Escape or Cancel drops the draft.
import { useRef, useState } from 'react';
import { Plus, Trash2, X } from 'lucide-react';
import { useDialogFocus } from '../kit/components/useDialogFocus';
import { dirProps } from '../kit/direction';
import type { Lang } from '../kit/strings';
import {
  dayOf,
  FIELD_KINDS,
  newRule,
  operatorsFor,
  problemOf,
  RULE_FIELDS,
  withField,
  withOp,
  type ListRule,
  type RuleField,
  type RuleList,
  type RuleOp,
} from './ruleLists';
import { rlt } from './ruleListStrings';

export interface RuleListEditorProps {
  lang: Lang;
  /** The list as it stands, or a new list (its id empty). */
  list: RuleList;
  onSave(list: RuleList): void;
  onClose(): void;
  /** Deletes the list; absent for a new list. */
  onDelete?(): void;
  now?: () => number;
}

const focusRing = 'focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';
const control = `rounded-lg border border-line bg-app px-2 py-1.5 text-sm text-primary ${focusRing}`;
const label = 'mb-1 block text-xs font-medium text-secondary';

/** A list the user has just asked for: no rules, library order, no limit. */
export function blankRuleList(lang: Lang): RuleList {
  return { id: '', name: rlt(lang, 'defaultName'), match: 'all', rules: [], order: null, limit: null };
}

export function RuleListEditor({ lang, list, onSave, onClose, onDelete, now = Date.now }: RuleListEditorProps) {
  const [draft, setDraft] = useState(list);
  // The limit's field holds what is typed; an empty field is no limit.
  const [limitText, setLimitText] = useState(list.limit === null ? '' : String(list.limit));
  const [deleteAsked, setDeleteAsked] = useState(false);
  const [tried, setTried] = useState(false);
  const dialogRef = useRef<HTMLDivElement>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  useDialogFocus(dialogRef, onClose, { initialFocus: nameRef, ownKeys: true });

  const limit = limitText.trim() === '' ? null : Number(limitText);
  const candidate: RuleList = { ...draft, name: draft.name.trim(), limit };
  const problem = problemOf(candidate);
  const region = dirProps(lang);
  const setRule = (index: number, rule: ListRule) =>
    setDraft((d) => ({ ...d, rules: d.rules.map((r, i) => (i === index ? rule : r)) }));

  const save = () => {
    setTried(true);
    if (problem === null) onSave(candidate);
  };

  return (
    <div
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/60 p-4 [backdrop-filter:blur(6px)]"
      data-testid="rule-list-editor-layer"
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby="rule-list-editor-title"
        tabIndex={-1}
        dir={region.dir}
        className={`${region.className} flex max-h-full w-full max-w-2xl flex-col overflow-hidden rounded-2xl border border-line bg-card text-primary shadow-2xl focus:outline-none`}
        data-testid="rule-list-editor"
      >
        <header className="flex items-center justify-between gap-3 border-b border-line px-5 py-4">
          <h2 id="rule-list-editor-title" className="text-base font-bold">
            {rlt(lang, list.id === '' ? 'editorTitleNew' : 'editorTitleEdit')}
          </h2>
          <button
            type="button"
            onClick={onClose}
            aria-label={rlt(lang, 'close')}
            className={`rounded-full p-1.5 text-secondary hover:bg-card-hover hover:text-primary ${focusRing}`}
          >
            <X size={18} aria-hidden />
          </button>
        </header>

        <form
          className="min-h-0 flex-1 space-y-4 overflow-y-auto px-5 py-4 custom-scrollbar"
          onSubmit={(event) => {
            event.preventDefault();
            save();
          }}
        >
          <label className="block">
            <span className={label}>{rlt(lang, 'name')}</span>
            <input
              ref={nameRef}
              type="text"
              dir="auto"
              value={draft.name}
              onChange={(event) => setDraft({ ...draft, name: event.target.value })}
              className={`${control} w-full`}
              data-testid="rule-list-name"
            />
          </label>

          <fieldset className="space-y-2">
            <legend className="flex items-center gap-2 text-xs font-medium text-secondary">
              <span>{rlt(lang, 'match')}</span>
              <select
                value={draft.match}
                onChange={(event) => setDraft({ ...draft, match: event.target.value === 'any' ? 'any' : 'all' })}
                className={control}
                aria-label={rlt(lang, 'match')}
                data-testid="rule-list-match"
              >
                <option value="all">{rlt(lang, 'matchAll')}</option>
                <option value="any">{rlt(lang, 'matchAny')}</option>
              </select>
            </legend>
            {draft.rules.length === 0 && <p className="text-xs text-muted">{rlt(lang, 'noRules')}</p>}
            <ul className="space-y-2">
              {draft.rules.map((rule, index) => (
                <RuleRow
                  // Rules have no identity of their own; the row's place is it.
                  key={index}
                  lang={lang}
                  rule={rule}
                  today={dayOf(now())}
                  onChange={(next) => setRule(index, next)}
                  onRemove={() => setDraft((d) => ({ ...d, rules: d.rules.filter((_, i) => i !== index) }))}
                />
              ))}
            </ul>
            <button
              type="button"
              onClick={() => setDraft((d) => ({ ...d, rules: [...d.rules, newRule('artist')] }))}
              className={`flex items-center gap-1.5 rounded-lg border border-line px-3 py-1.5 text-xs font-medium text-primary hover:border-brand ${focusRing}`}
              data-testid="rule-list-add-rule"
            >
              <Plus size={14} aria-hidden />
              {rlt(lang, 'addRule')}
            </button>
          </fieldset>

          <div className="flex flex-wrap items-end gap-3">
            <label className="block">
              <span className={label}>{rlt(lang, 'order')}</span>
              <select
                value={draft.order?.field ?? ''}
                onChange={(event) => {
                  const field = event.target.value as RuleField | '';
                  setDraft((d) => ({
                    ...d,
                    order: field === '' ? null : { field, descending: d.order?.descending ?? false },
                  }));
                }}
                className={control}
                data-testid="rule-list-order"
              >
                <option value="">{rlt(lang, 'libraryOrder')}</option>
                {RULE_FIELDS.map((field) => (
                  <option key={field} value={field}>
                    {rlt(lang, `field.${field}`)}
                  </option>
                ))}
              </select>
            </label>
            {draft.order && (
              <select
                value={draft.order.descending ? 'desc' : 'asc'}
                onChange={(event) =>
                  setDraft((d) =>
                    d.order ? { ...d, order: { ...d.order, descending: event.target.value === 'desc' } } : d,
                  )
                }
                className={control}
                aria-label={rlt(lang, 'order')}
                data-testid="rule-list-direction"
              >
                <option value="asc">{rlt(lang, 'ascending')}</option>
                <option value="desc">{rlt(lang, 'descending')}</option>
              </select>
            )}
            <label className="block">
              <span className={label}>{rlt(lang, 'limit')}</span>
              <input
                type="number"
                min={1}
                step={1}
                value={limitText}
                placeholder={rlt(lang, 'noLimit')}
                onChange={(event) => setLimitText(event.target.value)}
                className={`${control} w-32`}
                data-testid="rule-list-limit"
              />
            </label>
          </div>

          {tried && problem !== null && (
            <p role="alert" className="text-sm text-red-500" data-testid="rule-list-problem">
              {rlt(lang, `problem.${problem}`)}
            </p>
          )}
          {/* Enter in a field saves, as the Save button does. */}
          <button type="submit" hidden tabIndex={-1} />
        </form>

        <footer className="flex flex-wrap items-center gap-2 border-t border-line px-5 py-3">
          {onDelete && (
            <button
              type="button"
              onClick={() => (deleteAsked ? onDelete() : setDeleteAsked(true))}
              className={`flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-xs font-medium text-red-500 hover:bg-red-500/10 ${focusRing}`}
              data-testid="rule-list-delete"
            >
              <Trash2 size={14} aria-hidden />
              {rlt(lang, deleteAsked ? 'confirmDelete' : 'delete')}
            </button>
          )}
          <span className="flex-1" />
          <button
            type="button"
            onClick={onClose}
            className={`rounded-lg border border-line px-3 py-1.5 text-sm text-primary hover:bg-card-hover ${focusRing}`}
          >
            {rlt(lang, 'cancel')}
          </button>
          <button
            type="button"
            onClick={save}
            className={`rounded-lg bg-brand px-4 py-1.5 text-sm font-bold text-black hover:bg-brand-bright ${focusRing}`}
            data-testid="rule-list-save"
          >
            {rlt(lang, 'save')}
          </button>
        </footer>
      </div>
    </div>
  );
}

interface RuleRowProps {
  lang: Lang;
  rule: ListRule;
  today: string;
  onChange(rule: ListRule): void;
  onRemove(): void;
}

function RuleRow({ lang, rule, today, onChange, onRemove }: RuleRowProps) {
  const kind = FIELD_KINDS[rule.field];
  const wantsDay = rule.op === 'before' || rule.op === 'after';
  return (
    <li className="flex flex-wrap items-center gap-2" data-testid="rule-list-rule">
      <select
        value={rule.field}
        onChange={(event) => onChange(withField(rule, event.target.value as RuleField))}
        className={control}
        aria-label={rlt(lang, 'ruleField')}
        data-testid="rule-field"
      >
        {RULE_FIELDS.map((field) => (
          <option key={field} value={field}>
            {rlt(lang, `field.${field}`)}
          </option>
        ))}
      </select>
      <select
        value={rule.op}
        onChange={(event) => onChange(withOp(rule, event.target.value as RuleOp, today))}
        className={control}
        aria-label={rlt(lang, 'ruleOp')}
        data-testid="rule-op"
      >
        {operatorsFor(rule.field).map((op) => (
          <option key={op} value={op}>
            {rlt(lang, `op.${op}`)}
          </option>
        ))}
      </select>
      {kind === 'text' || wantsDay ? (
        <input
          type={wantsDay ? 'date' : 'text'}
          dir="auto"
          value={String(rule.value)}
          onChange={(event) => onChange({ ...rule, value: event.target.value })}
          className={`${control} min-w-0 flex-1`}
          aria-label={rlt(lang, 'ruleValue')}
          data-testid="rule-value"
        />
      ) : (
        <span className="flex min-w-0 flex-1 items-center gap-2">
          <input
            type="number"
            value={Number.isFinite(rule.value) ? String(rule.value) : ''}
            onChange={(event) =>
              onChange({ ...rule, value: event.target.value.trim() === '' ? Number.NaN : Number(event.target.value) })
            }
            className={`${control} w-28`}
            aria-label={rlt(lang, 'ruleValue')}
            data-testid="rule-value"
          />
          {kind === 'date' && <span className="text-xs text-secondary">{rlt(lang, 'days')}</span>}
        </span>
      )}
      <button
        type="button"
        onClick={onRemove}
        aria-label={rlt(lang, 'removeRule')}
        title={rlt(lang, 'removeRule')}
        className={`rounded-full p-1.5 text-secondary hover:bg-card-hover hover:text-primary ${focusRing}`}
        data-testid="rule-remove"
      >
        <X size={14} aria-hidden />
      </button>
    </li>
  );
}
