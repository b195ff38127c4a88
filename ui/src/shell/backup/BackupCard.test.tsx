import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { BackupCard } from './BackupCard';

describe('backup card', () => {
  it('shows its texts and keeps both buttons disabled while one action works', async () => {
    let finish: () => void = () => {};
    const onRestore = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const onBackup = vi.fn(async () => {});
    const { rerender } = render(<BackupCard lang="he" onBackup={onBackup} onRestore={onRestore} />);
    expect(screen.getByText('גיבוי ושחזור הגדרות נגן')).toBeTruthy();
    rerender(<BackupCard lang="en" onBackup={onBackup} onRestore={onRestore} />);
    expect(screen.getByText('Settings Backup & Restore')).toBeTruthy();
    const backup = screen.getByRole('button', { name: 'Full Backup' }) as HTMLButtonElement;
    const restore = screen.getByRole('button', { name: 'Full Restore' }) as HTMLButtonElement;

    fireEvent.click(restore);
    expect([backup.disabled, restore.disabled]).toEqual([true, true]);
    fireEvent.click(restore);
    fireEvent.click(backup);
    expect(onRestore).toHaveBeenCalledOnce();
    expect(onBackup).not.toHaveBeenCalled();

    await act(async () => finish());
    expect([backup.disabled, restore.disabled]).toEqual([false, false]);
    fireEvent.click(backup);
    expect(onBackup).toHaveBeenCalledOnce();
  });
});
