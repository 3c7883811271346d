// The embedded cloud's accounts: salted PBKDF2 password hashes (WebCrypto), the signed-in account and
// its listeners, the lock after repeated failed sign-ins and the recent sign-in that a password change
// or a deletion needs, answering with the hosted service's error codes.
import { log } from '../../log';
import { CloudError, type CloudUser, type Unsubscribe } from '../service';
import { requestResult, transactionDone } from '../../idb';
import { ACCOUNTS, META, SESSION_KEY, type AccountRecord } from './database';
import type { FailureSwitch } from './failures';
import { randomId } from './values';

const MIN_PASSWORD_LENGTH = 8;
/** Failed sign-ins in a row for one address before it is locked for a while. */
const MAX_FAILED_SIGN_INS = 5;
const SIGN_IN_LOCK_MS = 5 * 60_000;
/** A password change or an account deletion needs a sign-in or re-authentication this recent, as the hosted service. */
const RECENT_LOGIN_MS = 5 * 60_000;

async function derivePasswordHash(password: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations },
    key,
    256,
  );
  return new Uint8Array(bits);
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference |= a[i] ^ b[i];
  return difference === 0;
}

function looksLikeEmail(email: string): boolean {
  return /^[^\s@]+@[^\s@]+$/.test(email);
}

function accountUser(account: AccountRecord): CloudUser {
  return Object.freeze({ uid: account.uid, email: account.email, displayName: account.displayName });
}

export interface AccountsDeps {
  /** The opened database, or null when the store could not be opened. */
  database: () => Promise<IDBDatabase | null>;
  failures: FailureSwitch;
  now: () => number;
  hashIterations: number;
  /** Told after the auth listeners whenever another account (or none) is signed in. */
  onUserChange: (user: CloudUser | null) => void;
}

export class LocalAccounts {
  private user: CloudUser | null = null;
  private authKnown = false;
  private lastLoginAt = 0;
  private readonly failedSignIns = new Map<string, { count: number; last: number }>();
  private readonly authListeners = new Set<(user: CloudUser | null) => void>();

  constructor(private readonly deps: AccountsDeps) {}

  /** The load at start has ended: `account` is the sign-in it kept, if any; the listeners learn it. */
  restored(account: AccountRecord | undefined): void {
    if (account) this.user = accountUser(account);
    this.authKnown = true;
    this.notifyAuth();
  }

  currentUser(): CloudUser | null {
    return this.user;
  }

  onAuthChange(callback: (user: CloudUser | null) => void): Unsubscribe {
    this.authListeners.add(callback);
    if (this.authKnown) {
      queueMicrotask(() => {
        if (this.authListeners.has(callback)) callback(this.user);
      });
    }
    return () => {
      this.authListeners.delete(callback);
    };
  }

  async signIn(email: string, password: string): Promise<CloudUser> {
    const db = await this.authReady();
    const key = email.trim().toLowerCase();
    if (!looksLikeEmail(key)) throw new CloudError('auth/invalid-email', 'Email invalide');
    if (password === '') throw new CloudError('auth/missing-password', 'Mot de passe manquant');
    this.checkNotLocked(key);
    const account = await this.findAccount(db, key);
    if (!account || !(await this.passwordMatches(account, password))) {
      this.noteFailedSignIn(key);
      throw new CloudError('auth/invalid-credential', 'Email ou mot de passe incorrect');
    }
    this.failedSignIns.delete(key);
    await this.setSession(db, account);
    return this.user!;
  }

  async createAccount(email: string, password: string): Promise<CloudUser> {
    const db = await this.authReady();
    const key = email.trim().toLowerCase();
    if (!looksLikeEmail(key)) throw new CloudError('auth/invalid-email', 'Email invalide');
    if (password.length < MIN_PASSWORD_LENGTH) {
      throw new CloudError('auth/weak-password', 'Mot de passe trop faible (min 8 caractères)');
    }
    const salt = crypto.getRandomValues(new Uint8Array(16));
    const account: AccountRecord = {
      email: key,
      uid: randomId(28),
      displayName: null,
      salt,
      hash: await derivePasswordHash(password, salt, this.deps.hashIterations),
      iterations: this.deps.hashIterations,
    };
    const transaction = db.transaction(ACCOUNTS, 'readwrite');
    const added = requestResult(transaction.objectStore(ACCOUNTS).add(account));
    try {
      await Promise.all([added, transactionDone(transaction)]);
    } catch (error) {
      if ((error as DOMException)?.name === 'ConstraintError') {
        throw new CloudError('auth/email-already-in-use', 'Cet email est déjà utilisé');
      }
      throw new CloudError('auth/internal-error', String(error));
    }
    await this.setSession(db, account);
    return this.user!;
  }

  /** Local accounts have no mail service: the request is refused for an existing account. */
  async sendPasswordReset(email: string): Promise<void> {
    const db = await this.authReady();
    const key = email.trim().toLowerCase();
    if (!looksLikeEmail(key)) throw new CloudError('auth/invalid-email', 'Email invalide');
    if (!(await this.findAccount(db, key))) throw new CloudError('auth/user-not-found', 'Aucun compte avec cet email');
    throw new CloudError(
      'auth/operation-not-allowed',
      "Pas d'envoi d'email pour un compte local: la réinitialisation n'est pas disponible",
    );
  }

  async signOut(): Promise<void> {
    const db = await this.deps.database();
    if (db) {
      const transaction = db.transaction(META, 'readwrite');
      transaction.objectStore(META).delete(SESSION_KEY);
      await transactionDone(transaction);
    }
    this.lastLoginAt = 0;
    this.changeUser(null);
  }

  async reauthenticate(email: string, password: string): Promise<void> {
    const db = await this.authReady();
    if (!this.user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    const key = email.trim().toLowerCase();
    if (key !== this.user.email) throw new CloudError('auth/user-mismatch', 'Ce compte ne correspond pas');
    this.checkNotLocked(key);
    const account = await this.findAccount(db, key);
    if (!account || !(await this.passwordMatches(account, password))) {
      this.noteFailedSignIn(key);
      throw new CloudError('auth/wrong-password', 'Mot de passe incorrect');
    }
    this.failedSignIns.delete(key);
    this.lastLoginAt = this.deps.now();
  }

  async updatePassword(newPassword: string): Promise<void> {
    const db = await this.authReady();
    this.checkRecentLogin('Reconnectez-vous avant de changer le mot de passe');
    if (newPassword.length < MIN_PASSWORD_LENGTH) {
      throw new CloudError('auth/weak-password', 'Mot de passe trop faible (min 8 caractères)');
    }
    const account = await this.signedInAccount(db);
    account.salt = crypto.getRandomValues(new Uint8Array(16));
    account.iterations = this.deps.hashIterations;
    account.hash = await derivePasswordHash(newPassword, account.salt, account.iterations);
    const transaction = db.transaction(ACCOUNTS, 'readwrite');
    transaction.objectStore(ACCOUNTS).put(account);
    await transactionDone(transaction);
  }

  /** Changes the account's display name (an empty name removes it); no sign-in notification, as the hosted service. */
  async updateDisplayName(displayName: string): Promise<void> {
    const db = await this.authReady();
    const account = await this.signedInAccount(db);
    account.displayName = displayName === '' ? null : displayName;
    const transaction = db.transaction(ACCOUNTS, 'readwrite');
    transaction.objectStore(ACCOUNTS).put(account);
    await transactionDone(transaction);
    this.user = accountUser(account);
  }

  /** Deletes the signed-in account (after a recent sign-in, as the hosted service) and signs it out. */
  async deleteAccount(): Promise<void> {
    const db = await this.authReady();
    this.checkRecentLogin('Reconnectez-vous avant de supprimer le compte');
    const account = await this.signedInAccount(db);
    const transaction = db.transaction([ACCOUNTS, META], 'readwrite');
    transaction.objectStore(ACCOUNTS).delete(account.email);
    transaction.objectStore(META).delete(SESSION_KEY);
    await transactionDone(transaction);
    this.lastLoginAt = 0;
    this.changeUser(null);
  }

  private async authReady(): Promise<IDBDatabase> {
    const db = await this.deps.database();
    const failure = this.deps.failures.take('auth');
    if (failure) throw failure;
    if (!db) throw new CloudError('auth/internal-error', 'Stockage local indisponible');
    return db;
  }

  private checkRecentLogin(message: string): void {
    if (!this.user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    if (this.deps.now() - this.lastLoginAt > RECENT_LOGIN_MS) throw new CloudError('auth/requires-recent-login', message);
  }

  private async signedInAccount(db: IDBDatabase): Promise<AccountRecord> {
    if (!this.user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    const account = await this.findAccount(db, this.user.email!);
    if (!account) throw new CloudError('auth/user-not-found', 'Aucun compte avec cet email');
    return account;
  }

  private findAccount(db: IDBDatabase, email: string): Promise<AccountRecord | undefined> {
    const transaction = db.transaction(ACCOUNTS, 'readonly');
    return requestResult(transaction.objectStore(ACCOUNTS).get(email) as IDBRequest<AccountRecord | undefined>);
  }

  private async passwordMatches(account: AccountRecord, password: string): Promise<boolean> {
    return sameBytes(await derivePasswordHash(password, account.salt, account.iterations), account.hash);
  }

  private checkNotLocked(email: string): void {
    const failures = this.failedSignIns.get(email);
    if (!failures) return;
    if (this.deps.now() - failures.last >= SIGN_IN_LOCK_MS) this.failedSignIns.delete(email);
    else if (failures.count >= MAX_FAILED_SIGN_INS) {
      throw new CloudError('auth/too-many-requests', 'Trop de tentatives, réessayez plus tard');
    }
  }

  private noteFailedSignIn(email: string): void {
    const count = (this.failedSignIns.get(email)?.count ?? 0) + 1;
    this.failedSignIns.set(email, { count, last: this.deps.now() });
  }

  private async setSession(db: IDBDatabase, account: AccountRecord): Promise<void> {
    const transaction = db.transaction(META, 'readwrite');
    transaction.objectStore(META).put({ uid: account.uid }, SESSION_KEY);
    await transactionDone(transaction);
    this.lastLoginAt = this.deps.now();
    this.changeUser(accountUser(account));
  }

  private changeUser(user: CloudUser | null): void {
    this.user = user;
    this.notifyAuth();
    this.deps.onUserChange(user);
  }

  private notifyAuth(): void {
    for (const listener of [...this.authListeners]) {
      try {
        listener(this.user);
      } catch (error) {
        log.error('[LocalCloud] Auth listener failed:', error);
      }
    }
  }
}
