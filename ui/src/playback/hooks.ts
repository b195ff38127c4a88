// Selector hooks over the playback stores. Each component subscribes to the
// slice it shows, so a position update re-renders only what shows the position.
import { useSyncExternalStore } from 'react';
import type { EngineSnapshot } from '../audio/engine';
import type { QueuesState } from '../queues/queueOps';
import type { PlayerState } from './controller';

export interface ExternalStore<S> {
  getSnapshot(): S;
  subscribe(listener: () => void): () => void;
}

/** Reads a slice of an external store; the selector must return a stable value. */
export function useStoreSelector<S, T>(store: ExternalStore<S>, selector: (state: S) => T): T {
  return useSyncExternalStore(store.subscribe, () => selector(store.getSnapshot()));
}

export function usePlayerState<T>(store: ExternalStore<PlayerState>, selector: (state: PlayerState) => T): T {
  return useStoreSelector(store, selector);
}

export function useQueuesState<T>(store: ExternalStore<QueuesState>, selector: (state: QueuesState) => T): T {
  return useStoreSelector(store, selector);
}

export function useEngineState<T>(store: ExternalStore<EngineSnapshot>, selector: (state: EngineSnapshot) => T): T {
  return useStoreSelector(store, selector);
}
