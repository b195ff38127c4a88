import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// Connects to the host and assigns `window.electronAPI` before the page renders.
import './bridge/install';
import './index.css';

function FirstScreen() {
  return <main className="p-8 text-lg">Tunova Desktop</main>;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <FirstScreen />
  </StrictMode>,
);
