import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// Connects to the host and installs the host facade before the page renders.
import './bridge/install';
import { App } from './shell/App';
import './index.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
