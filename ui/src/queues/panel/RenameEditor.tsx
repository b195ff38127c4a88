// The rename editor in the header: a narrow field that takes the focus at
// once, with ✓ and ×. Enter or ✓ hands the text over exactly as typed (also
// empty); Escape or × shuts it without a change. The text is right-aligned in
// both languages.
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { Check, X } from 'lucide-react';
import { qpt, type Lang } from '../../kit/strings';

export interface RenameEditorProps {
  text: string;
  lang: Lang;
  onTextChange: (text: string) => void;
  onSave: () => void;
  onCancel: () => void;
}

const iconButton =
  'rounded-md p-1 transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';

export function RenameEditor({ text, lang, onTextChange, onSave, onCancel }: RenameEditorProps) {
  const fieldRef = useRef<HTMLInputElement | null>(null);
  useEffect(() => {
    fieldRef.current?.focus();
    fieldRef.current?.select();
  }, []);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      onSave();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    }
  };
  return (
    <div className="flex items-center gap-1" data-testid="rename-editor">
      <input
        ref={fieldRef}
        type="text"
        value={text}
        onChange={(event) => onTextChange(event.target.value)}
        onKeyDown={onKeyDown}
        aria-label={qpt(lang, 'renameField')}
        dir="auto"
        className="field-dark w-40 max-w-[12rem] rounded-md border border-brand/40 px-2 py-1 text-start text-xs focus:border-brand focus:outline-none"
      />
      <button
        type="button"
        title={qpt(lang, 'renameSave')}
        aria-label={qpt(lang, 'renameSave')}
        onClick={onSave}
        className={`${iconButton} text-green-500 hover:bg-card-hover`}
      >
        <Check className="h-3.5 w-3.5" aria-hidden />
      </button>
      <button
        type="button"
        title={qpt(lang, 'renameCancel')}
        aria-label={qpt(lang, 'renameCancel')}
        onClick={onCancel}
        className={`${iconButton} text-muted hover:bg-card-hover hover:text-primary`}
      >
        <X className="h-3.5 w-3.5" aria-hidden />
      </button>
    </div>
  );
}
