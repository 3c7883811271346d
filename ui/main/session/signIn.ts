// The session's following of the sign-in: which account is signed in, the restore of its game (the cloud
// copy, else the local one), the listener of its cloud copy and of the cloud methods, the start over when
// another account signs in, and what ends it all when the screen goes away.

import { log } from '../../log';
import type { RawRecord } from '../game/record';
import type { SignedInUser } from '../game/session';
import type { Persistence } from './persistence';

export interface SessionAuth {
  onAuthChange(callback: (user: SignedInUser | null) => void): () => void;
  waitForAuth(): Promise<SignedInUser | null>;
}

/** The cloud operations the sign-in following uses. */
export interface SignInCloud {
  subscribeToGameState(uid: string, onState: (state: RawRecord | null) => void): () => void;
  /** Each entry is a document's id (as `id`) and its fields. */
  subscribeToMethods(onList: (methods: Record<string, unknown>[]) => void): () => void;
  flushNow(uid: string): Promise<unknown>;
  loadPendingPnl(): unknown[];
}

export interface SignInDeps {
  auth: SessionAuth;
  cloud: SignInCloud;
  persistence: Persistence;
  /** A delivery of the cloud method list. */
  onCloudMethods(docs: Record<string, unknown>[]): void;
  /** Another account signed in: the screen starts over on a fresh game. */
  startOver(): void;
  /** The player signed out: the game ends for the account that was signed in. */
  signedOut(previous: SignedInUser | null): void;
  notify(): void;
}

export function createSignIn({ auth, cloud, persistence, onCloudMethods, startOver, signedOut, notify }: SignInDeps) {
  let user: SignedInUser | null = null;
  /** The account whose game the screen holds (it stays after a sign-out until another account signs in). */
  let boundUid: string | null = null;
  let restoring: Promise<void> | null = null;

  /** Restores the account's game (the cloud copy, else the local one); with nothing anywhere, saving opens. */
  function restore(signedIn: SignedInUser | null): Promise<void> {
    restoring ??= (async () => {
      if (signedIn) persistence.claimLocalCopy(signedIn.uid);
      const found = (signedIn !== null && (await persistence.loadCloudState(signedIn.uid))) || persistence.loadLocalState();
      if (!found && user?.uid === signedIn?.uid) {
        // First start with nothing stored: the defaults are this player's state from now on.
        persistence.open();
        notify();
      }
    })();
    return restoring;
  }

  /**
   * Follows the sign-in, restores the state, listens to the cloud copy and the cloud methods. Returns what
   * ends it all when the screen goes away.
   */
  function attach(): () => void {
    let stateSubscription: { uid: string; stop: () => void } | null = null;
    const stopStateSubscription = () => {
      stateSubscription?.stop();
      stateSubscription = null;
    };

    const stopAuth = auth.onAuthChange((next) => {
      const previous = user;
      user = next;
      if (!next) {
        // The account's game ends for it; its timers and listeners end; its queued entries stay its own.
        signedOut(previous);
        stopStateSubscription();
        persistence.stop();
        if (previous) void cloud.flushNow(previous.uid).catch((error) => log.error('[Firebase] Flush error:', error));
        if (!persistence.restored) void restore(null);
        notify();
        return;
      }
      if (boundUid !== null && boundUid !== next.uid) {
        stopStateSubscription();
        startOver();
        restoring = null;
      }
      boundUid = next.uid;
      notify();
      const ready = persistence.restored ? Promise.resolve() : restore(next);
      void ready.then(() => {
        if (user?.uid !== next.uid || stateSubscription?.uid === next.uid) return;
        stopStateSubscription();
        stateSubscription = { uid: next.uid, stop: cloud.subscribeToGameState(next.uid, persistence.onRemoteState) };
      });
    });

    void auth.waitForAuth().then(() => {
      const pending = cloud.loadPendingPnl();
      if (user && pending.length > 0) log.info(`[MONEY] Récupération de ${pending.length} entrées PNL en attente`);
    });

    const stopMethods = cloud.subscribeToMethods(onCloudMethods);

    return () => {
      stopAuth();
      stopStateSubscription();
      stopMethods();
      persistence.flushLocal();
      persistence.saveToCloudNow();
      if (user) void cloud.flushNow(user.uid).catch((error) => log.error('[Firebase] Flush error:', error));
    };
  }

  return {
    /** The account signed in now, or null. */
    get user(): SignedInUser | null {
      return user;
    },
    attach,
  };
}
