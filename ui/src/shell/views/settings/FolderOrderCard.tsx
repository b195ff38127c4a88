// The order of the tracks within each library folder: by file name (as the
// scan gives them, the default) or by disc and track number.
import { ListOrdered } from 'lucide-react';
import { ttt, type Lang } from '../../../kit/strings';
import { useSetting, type FolderOrder, type SettingsStore } from '../../../settings';
import { Card } from './Card';

const CHOICES: { value: FolderOrder; key: 'folderOrderByName' | 'folderOrderByTrack' }[] = [
  { value: 'name', key: 'folderOrderByName' },
  { value: 'track', key: 'folderOrderByTrack' },
];

export function FolderOrderCard({ lang, settings }: { lang: Lang; settings: SettingsStore }) {
  const order = useSetting(settings, 'folderOrder');
  return (
    <Card
      icon={<ListOrdered className="h-4 w-4 text-brand" aria-hidden />}
      title={ttt(lang, 'folderOrderTitle')}
      testId="folder-order-card"
    >
      <fieldset className="flex flex-col gap-2 text-sm text-primary">
        <legend className="mb-1 text-xs text-secondary">{ttt(lang, 'folderOrderLabel')}</legend>
        {CHOICES.map(({ value, key }) => (
          <label key={value} className="flex cursor-pointer items-center gap-2">
            <input
              type="radio"
              name="folder-order"
              className="h-4 w-4 accent-brand"
              value={value}
              checked={order === value}
              onChange={() => settings.set('folderOrder', value)}
            />
            {ttt(lang, key)}
          </label>
        ))}
      </fieldset>
    </Card>
  );
}
