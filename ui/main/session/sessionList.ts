// The games kept on this machine ("Sauvegarder la session", listed in "Historique"): the newest 20, in page
// storage under `quintar_sessions`.

import { log } from '../../log';
import type { PageStorage } from '../game/platform';
import type { SessionEntry } from '../game/session';
import { type ScreenState, enabledMethodNames } from '../game/state';

export const SESSIONS_KEY = 'quintar_sessions';
const MAX_SESSIONS = 20;

export function createSessionList(storage: PageStorage) {
  let entries = read();

  function read(): SessionEntry[] {
    try {
      const list = JSON.parse(storage.getItem(SESSIONS_KEY) ?? '[]');
      return Array.isArray(list) ? list.slice(0, MAX_SESSIONS) : [];
    } catch (error) {
      log.warn('[SESSION] Sessions illisibles:', error);
      return [];
    }
  }

  /** Keeps the game as it stands at `now`, first in the list. */
  function save(state: ScreenState, now: number): void {
    const entry: SessionEntry = {
      id: now,
      date: new Date(now).toISOString(),
      spins: state.history.length,
      profit: state.currentSessionProfit,
      capitalStart: state.capitalOrigin,
      capitalEnd: state.capitalCurrent,
      methods: enabledMethodNames(state),
      history: state.history.slice(0, 50),
    };
    entries = [entry, ...entries].slice(0, MAX_SESSIONS);
    try {
      storage.setItem(SESSIONS_KEY, JSON.stringify(entries));
    } catch (error) {
      log.error('[SESSION] Erreur sauvegarde locale:', error);
    }
  }

  return {
    get entries(): readonly SessionEntry[] {
      return entries;
    },
    save,
  };
}
