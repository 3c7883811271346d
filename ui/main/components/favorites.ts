// The methods a player pinned with the star of their card: listed first in the method pages, and a filter of
// their own. Kept in page storage, by name for the built-in methods and by id for the cloud's.

import { writable } from 'svelte/store';
import { log } from '../../log';
import type { PageStorage } from '../game/platform';
import type { Method } from '../game/methods';

export const FAVORITES_KEY = 'quintar_favorite_methods';

export const favoriteKey = (method: Pick<Method, 'name' | 'id' | 'fromFirebase'>) =>
  method.fromFirebase && method.id ? `cloud:${method.id}` : method.name;

export interface Favorites {
  subscribe(subscriber: (keys: ReadonlySet<string>) => void): () => void;
  toggle(method: Method): void;
}

export function createFavorites(storage: PageStorage): Favorites {
  const read = (): Set<string> => {
    try {
      const list: unknown = JSON.parse(storage.getItem(FAVORITES_KEY) ?? '[]');
      return new Set(Array.isArray(list) ? list.filter((k): k is string => typeof k === 'string') : []);
    } catch {
      return new Set();
    }
  };
  const store = writable<ReadonlySet<string>>(read());
  return {
    subscribe: store.subscribe,
    toggle(method) {
      store.update((keys) => {
        const next = new Set(keys);
        const key = favoriteKey(method);
        if (!next.delete(key)) next.add(key);
        try {
          storage.setItem(FAVORITES_KEY, JSON.stringify([...next]));
        } catch (error) {
          log.error('[Ravoline] Favoris non enregistrés:', error);
        }
        return next;
      });
    },
  };
}
