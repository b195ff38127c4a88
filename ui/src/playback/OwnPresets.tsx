// The equalizer card's own-presets part: a field and a button that save the
// current bands under a name, and the list of saved presets, each with a
// rename and a delete button. Choosing one is the preset row's (the panel
// shows own presets beside the built-in ones). Names are the user's text, so
// each is shown in its own direction.
import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import { Check, Pencil, Save, Trash2, X } from 'lucide-react';
import { eqt, type Lang } from '../kit/strings';
import { MAX_EQ_PRESETS, MAX_PRESET_NAME_LENGTH, type EqUserPreset } from '../settings';
import { deletePreset, renamePreset, savePreset, type PresetListChange, type PresetProblem } from './userPresets';

export interface OwnPresetsProps {
  lang: Lang;
  presets: readonly EqUserPreset[];
  /** The bands a save keeps. */
  bands: readonly number[];
  onChange(list: readonly EqUserPreset[]): void;
}

function problemText(lang: Lang, problem: PresetProblem): string | null {
  switch (problem) {
    case 'builtIn':
      return eqt(lang, 'presetNameBuiltIn');
    case 'taken':
      return eqt(lang, 'presetNameTaken');
    case 'full':
      return eqt(lang, 'presetsFull', { max: MAX_EQ_PRESETS });
    case 'empty':
      return null;
  }
}

const fieldClass =
  'min-w-0 flex-1 rounded-lg border border-line bg-app px-2 py-1 text-xs text-primary placeholder:text-muted focus:border-brand focus:outline-none';
const iconButtonClass =
  'flex h-6 w-6 shrink-0 items-center justify-center rounded-md text-secondary transition-colors duration-150 hover:bg-line/60 hover:text-primary disabled:cursor-not-allowed disabled:opacity-40';

export function OwnPresets({ lang, presets, bands, onChange }: OwnPresetsProps) {
  const headingId = useId();
  const [name, setName] = useState('');
  const [problem, setProblem] = useState<PresetProblem | null>(null);
  // A renamed preset's row is a new row (rows go by name); its rename button takes the focus back.
  const [renamed, setRenamed] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);

  /** Applies a change, or shows why it cannot be made; says whether it was made. */
  const apply = (change: PresetListChange): boolean => {
    if (!change.ok) {
      setProblem(change.problem);
      return false;
    }
    setProblem(null);
    onChange(change.list);
    return true;
  };

  const onSave = (event: FormEvent) => {
    event.preventDefault();
    if (apply(savePreset(presets, name, bands))) setName('');
  };

  const message = problem ? problemText(lang, problem) : null;
  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-2" data-testid="own-presets">
      <h4 id={headingId} className="text-xs font-semibold text-secondary">
        {eqt(lang, 'ownPresets')}
      </h4>
      <form className="flex items-center gap-2" onSubmit={onSave}>
        <input
          ref={nameField}
          type="text"
          dir="auto"
          className={fieldClass}
          aria-label={eqt(lang, 'presetName')}
          placeholder={eqt(lang, 'presetNamePlaceholder')}
          maxLength={MAX_PRESET_NAME_LENGTH}
          value={name}
          onChange={(e) => {
            setName(e.target.value);
            setProblem(null);
          }}
        />
        <button
          type="submit"
          disabled={name.trim() === ''}
          className="flex shrink-0 items-center gap-1 rounded-lg border border-brand/60 px-2 py-1 text-xs font-semibold text-brand transition-colors duration-150 hover:bg-brand/15 disabled:cursor-not-allowed disabled:opacity-40"
        >
          <Save className="h-3.5 w-3.5" aria-hidden />
          {eqt(lang, 'savePreset')}
        </button>
      </form>
      {message && (
        <p role="alert" className="text-xs text-red-500">
          {message}
        </p>
      )}
      {presets.length > 0 && (
        <ul className="flex flex-col gap-1" aria-labelledby={headingId}>
          {presets.map((preset) => (
            <PresetRow
              key={preset.name}
              lang={lang}
              preset={preset}
              focusRename={renamed === preset.name}
              onRename={(to) => {
                const change = renamePreset(presets, preset.name, to);
                if (!apply(change) || !change.ok) return false;
                setRenamed(change.list[presets.indexOf(preset)]?.name ?? null);
                return true;
              }}
              onDelete={() => {
                setProblem(null);
                onChange(deletePreset(presets, preset.name));
                // The row and its buttons are gone; the keyboard goes on from the name field.
                nameField.current?.focus();
              }}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

function PresetRow({
  lang,
  preset,
  focusRename,
  onRename,
  onDelete,
}: {
  lang: Lang;
  preset: EqUserPreset;
  /** The row of a preset just renamed: its rename button takes the focus. */
  focusRename: boolean;
  /** Says whether the new name was taken. */
  onRename(to: string): boolean;
  onDelete(): void;
}) {
  const [editing, setEditing] = useState<string | null>(null);
  const renameButton = useRef<HTMLButtonElement>(null);
  const wasEditing = useRef(false);
  // Back on the rename button once the field closes, so the keyboard stays in the row.
  useEffect(() => {
    if (editing === null && (wasEditing.current || focusRename)) renameButton.current?.focus();
    wasEditing.current = editing !== null;
  }, [editing, focusRename]);

  if (editing !== null) {
    const submit = (event: FormEvent) => {
      event.preventDefault();
      if (onRename(editing)) setEditing(null);
    };
    const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        setEditing(null);
      }
    };
    return (
      <li>
        <form className="flex items-center gap-1" onSubmit={submit}>
          <input
            type="text"
            dir="auto"
            // The field opens on the user's request, so it takes the focus at once.
            autoFocus
            className={fieldClass}
            aria-label={eqt(lang, 'newName', { name: preset.name })}
            maxLength={MAX_PRESET_NAME_LENGTH}
            value={editing}
            onChange={(e) => setEditing(e.target.value)}
            onKeyDown={onKeyDown}
          />
          <button
            type="submit"
            className={iconButtonClass}
            disabled={editing.trim() === ''}
            aria-label={eqt(lang, 'confirmRename')}
            title={eqt(lang, 'confirmRename')}
          >
            <Check className="h-3.5 w-3.5" aria-hidden />
          </button>
          <button
            type="button"
            className={iconButtonClass}
            aria-label={eqt(lang, 'cancelRename')}
            title={eqt(lang, 'cancelRename')}
            onClick={() => setEditing(null)}
          >
            <X className="h-3.5 w-3.5" aria-hidden />
          </button>
        </form>
      </li>
    );
  }
  return (
    <li className="flex items-center gap-1 text-xs text-primary">
      <bdi className="min-w-0 flex-1 truncate">{preset.name}</bdi>
      <button
        ref={renameButton}
        type="button"
        className={iconButtonClass}
        aria-label={eqt(lang, 'renamePreset', { name: preset.name })}
        title={eqt(lang, 'renamePreset', { name: preset.name })}
        onClick={() => setEditing(preset.name)}
      >
        <Pencil className="h-3.5 w-3.5" aria-hidden />
      </button>
      <button
        type="button"
        className={iconButtonClass}
        aria-label={eqt(lang, 'deletePreset', { name: preset.name })}
        title={eqt(lang, 'deletePreset', { name: preset.name })}
        onClick={onDelete}
      >
        <Trash2 className="h-3.5 w-3.5" aria-hidden />
      </button>
    </li>
  );
}
