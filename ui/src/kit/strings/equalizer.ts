// The equalizer card's texts for the user's own presets (no fallback to the
// other language). `{name}` is a preset's name as the user typed it.
import { createLookup, type StringTable } from './lookup';

type EqualizerKey =
  | 'ownPresets'
  | 'presetName'
  | 'presetNamePlaceholder'
  | 'savePreset'
  | 'renamePreset'
  | 'deletePreset'
  | 'newName'
  | 'confirmRename'
  | 'cancelRename'
  | 'presetNameBuiltIn'
  | 'presetNameTaken'
  | 'presetsFull';

export const equalizerStrings: StringTable<EqualizerKey> = {
  he: {
    ownPresets: 'ההגדרות שלי',
    presetName: 'שם להגדרה',
    presetNamePlaceholder: 'שם לערוצים הנוכחיים',
    savePreset: 'שמור הגדרה',
    renamePreset: 'שנה שם: {name}',
    deletePreset: 'מחק: {name}',
    newName: 'שם חדש: {name}',
    confirmRename: 'אישור',
    cancelRename: 'ביטול',
    presetNameBuiltIn: 'השם הזה שייך להגדרה מוכנה.',
    presetNameTaken: 'כבר יש הגדרה בשם הזה.',
    presetsFull: 'אפשר לשמור עד {max} הגדרות.',
  },
  en: {
    ownPresets: 'My presets',
    presetName: 'Preset name',
    presetNamePlaceholder: 'Name for the current bands',
    savePreset: 'Save preset',
    renamePreset: 'Rename {name}',
    deletePreset: 'Delete {name}',
    newName: 'New name for {name}',
    confirmRename: 'OK',
    cancelRename: 'Cancel',
    presetNameBuiltIn: 'That name belongs to a built-in preset.',
    presetNameTaken: 'A preset with that name already exists.',
    presetsFull: 'Up to {max} presets can be kept.',
  },
};

export const eqt = createLookup(equalizerStrings, 'own-column');
