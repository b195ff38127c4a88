import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// Connects to the host and installs the host facade before the page renders.
import './bridge/install';
import { hostRecords } from './bridge/pageRecords';
import { openPageRecords } from './kit/pageRecords';
import { installPageStorage } from './kit/storage';
import { App } from './shell/App';
import './index.css';

// The page's records are read whole before anything that keeps state is
// made; the host takes what is still unsent when the program quits.
const records = await openPageRecords(hostRecords, globalThis.localStorage ?? null);
installPageStorage(records);
Object.assign(window, { __tunovaRecords: records, __tunovaUnsavedRecords: () => records.takeUnsaved() });

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App records={records} />
  </StrictMode>,
);
