// The tag editor: its dialog, the root's hook that holds it, and its pure logic.
export { TagEditor, useTagEditor, type TagEditorState } from './useTagEditor';
export { TagEditorDialog, type TagEditorDialogProps } from './TagEditorDialog';
