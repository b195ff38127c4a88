// The texts of the lists by rules: the column's part, the list's header
// actions and the editor, with one label per field and per operator.
import { createLookup, type StringTable } from '../kit/strings';
import type { RuleField, RuleOp, RuleListProblem } from './ruleLists';

type RuleListKey =
  | `field.${RuleField}`
  | `op.${RuleOp}`
  | `problem.${RuleListProblem}`
  | 'myLists'
  | 'newList'
  | 'defaultName'
  | 'editorTitleNew'
  | 'editorTitleEdit'
  | 'name'
  | 'match'
  | 'matchAll'
  | 'matchAny'
  | 'rules'
  | 'noRules'
  | 'addRule'
  | 'removeRule'
  | 'ruleField'
  | 'ruleOp'
  | 'ruleValue'
  | 'days'
  | 'order'
  | 'libraryOrder'
  | 'ascending'
  | 'descending'
  | 'limit'
  | 'noLimit'
  | 'save'
  | 'cancel'
  | 'close'
  | 'edit'
  | 'duplicate'
  | 'delete'
  | 'confirmDelete'
  | 'emptyHint';

export const ruleListStrings: StringTable<RuleListKey> = {
  he: {
    'field.title': 'שם השיר',
    'field.artist': 'אמן',
    'field.albumArtist': 'אמן האלבום',
    'field.album': 'אלבום',
    'field.genre': 'סגנון',
    'field.year': 'שנה',
    'field.rating': 'דירוג',
    'field.plays': 'השמעות',
    'field.skips': 'דילוגים',
    'field.lastPlayed': 'הושמע לאחרונה',
    'field.length': 'אורך (שניות)',
    'field.path': 'נתיב',
    'field.format': 'סוג קובץ',
    'op.contains': 'מכיל',
    'op.notContains': 'לא מכיל',
    'op.is': 'שווה ל',
    'op.isNot': 'שונה מ',
    'op.greater': 'גדול מ',
    'op.less': 'קטן מ',
    'op.inLast': 'בימים האחרונים',
    'op.notInLast': 'לא בימים האחרונים',
    'op.before': 'לפני',
    'op.after': 'אחרי',
    'problem.noName': 'יש לתת לרשימה שם.',
    'problem.badValue': 'באחד הכללים יש ערך לא תקין.',
    'problem.badLimit': 'המגבלה חייבת להיות מספר שלם גדול מ-0.',
    myLists: 'הרשימות שלי',
    newList: 'רשימה חדשה לפי כללים',
    defaultName: 'רשימה חדשה',
    editorTitleNew: 'רשימה חדשה',
    editorTitleEdit: 'עריכת רשימה',
    name: 'שם',
    match: 'שירים שעונים על',
    matchAll: 'כל הכללים',
    matchAny: 'לפחות כלל אחד',
    rules: 'כללים',
    noRules: 'בלי כללים הרשימה כוללת את כל הספרייה.',
    addRule: 'הוסף כלל',
    removeRule: 'הסר כלל',
    ruleField: 'שדה',
    ruleOp: 'תנאי',
    ruleValue: 'ערך',
    days: 'ימים',
    order: 'סדר',
    libraryOrder: 'סדר הספרייה',
    ascending: 'סדר עולה',
    descending: 'סדר יורד',
    limit: 'מספר שירים מרבי',
    noLimit: 'ללא הגבלה',
    save: 'שמור',
    cancel: 'ביטול',
    close: 'סגור',
    edit: 'ערוך',
    duplicate: 'שכפל',
    delete: 'מחק',
    confirmDelete: 'ללחוץ שוב למחיקה',
    emptyHint: 'אין שירים בספרייה שעונים על הכללים של רשימה זו.',
  },
  en: {
    'field.title': 'Title',
    'field.artist': 'Artist',
    'field.albumArtist': 'Album artist',
    'field.album': 'Album',
    'field.genre': 'Genre',
    'field.year': 'Year',
    'field.rating': 'Rating',
    'field.plays': 'Plays',
    'field.skips': 'Skips',
    'field.lastPlayed': 'Last played',
    'field.length': 'Length (seconds)',
    'field.path': 'Path',
    'field.format': 'Format',
    'op.contains': 'contains',
    'op.notContains': 'does not contain',
    'op.is': 'is',
    'op.isNot': 'is not',
    'op.greater': 'greater than',
    'op.less': 'less than',
    'op.inLast': 'in the last',
    'op.notInLast': 'not in the last',
    'op.before': 'before',
    'op.after': 'after',
    'problem.noName': 'Give the list a name.',
    'problem.badValue': 'A rule has a value that is not valid.',
    'problem.badLimit': 'The limit must be a whole number above 0.',
    myLists: 'My Lists',
    newList: 'New List by Rules',
    defaultName: 'New List',
    editorTitleNew: 'New List',
    editorTitleEdit: 'Edit List',
    name: 'Name',
    match: 'Songs that match',
    matchAll: 'all rules',
    matchAny: 'any rule',
    rules: 'Rules',
    noRules: 'Without rules the list holds the whole library.',
    addRule: 'Add Rule',
    removeRule: 'Remove rule',
    ruleField: 'Field',
    ruleOp: 'Condition',
    ruleValue: 'Value',
    days: 'days',
    order: 'Order',
    libraryOrder: 'Library order',
    ascending: 'Ascending',
    descending: 'Descending',
    limit: 'Most songs',
    noLimit: 'No limit',
    save: 'Save',
    cancel: 'Cancel',
    close: 'Close',
    edit: 'Edit',
    duplicate: 'Duplicate',
    delete: 'Delete',
    confirmDelete: 'Click again to delete',
    emptyHint: 'No songs of the library match this list’s rules.',
  },
};

export const rlt = createLookup(ruleListStrings, 'own-column');
