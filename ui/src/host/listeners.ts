// The per-event listener sets behind `HostApi.listen`, shared by the real
// transport and the test fake.
import type { HostEventName, HostEvents } from './types';

type Listener = (payload: never) => void;

export interface ListenerRegistry {
  listen<E extends HostEventName>(event: E, handler: (payload: HostEvents[E]) => void): () => void;
  /** A copy of the event's listeners, so one may unsubscribe while they run. */
  listenersOf<E extends HostEventName>(event: E): ((payload: HostEvents[E]) => void)[];
}

export function createListenerRegistry(): ListenerRegistry {
  const listeners = new Map<HostEventName, Set<Listener>>();
  return {
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const entry = handler as Listener;
      set.add(entry);
      return () => {
        set.delete(entry);
      };
    },
    listenersOf<E extends HostEventName>(event: E) {
      return [...(listeners.get(event) ?? [])] as ((payload: HostEvents[E]) => void)[];
    },
  };
}
