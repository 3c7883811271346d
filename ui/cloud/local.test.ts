import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLogSink, resetLogSink } from '../log';
import { LocalCloud, type LocalCloudOptions } from './local';
import { waitForAuth, type CloudError, type CloudUser, type DocSnapshot, type QuerySnapshot } from './service';

// Each test gets its own empty IndexedDB; a "restart" is a second instance on the same one.
let factory: IDBFactory;
let clock: number;
const open = (options: LocalCloudOptions = {}) =>
  new LocalCloud({ indexedDB: factory, hashIterations: 1000, now: () => clock, ...options });

async function signedIn(cloud = open(), email = 'ana@example.org'): Promise<{ cloud: LocalCloud; user: CloudUser }> {
  const user = await cloud.createAccount(email, 'secret-pass');
  return { cloud, user };
}

async function failure(promise: Promise<unknown>): Promise<CloudError> {
  try {
    await promise;
  } catch (error) {
    return error as CloudError;
  }
  throw new Error('expected a failure');
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  factory = new IDBFactory();
  clock = 1_700_000_000_000;
  setLogSink(null);
});
afterEach(() => resetLogSink());

describe('LocalCloud accounts', () => {
  it('creates an account, keeps only a salted hash and restores the sign-in after a restart', async () => {
    const first = open();
    expect(await waitForAuth(first)).toBeNull();
    const { user } = await signedIn(first, ' Ana@Example.org ');
    expect(user.email).toBe('ana@example.org');
    await signedIn(first, 'bob@example.org');
    await first.close();

    // What is on disk: no password, a different salt and hash for the same password.
    const raw = await new Promise<any[]>((resolve) => {
      factory.open('ravoline-local-cloud').onsuccess = (event: any) => {
        const request = event.target.result.transaction('accounts').objectStore('accounts').getAll();
        request.onsuccess = () => resolve(request.result);
      };
    });
    expect(JSON.stringify(raw)).not.toContain('secret-pass');
    expect(raw[0].salt).toHaveLength(16);
    expect(raw[0].salt).not.toEqual(raw[1].salt);
    expect(raw[0].hash).not.toEqual(raw[1].hash);

    const second = open();
    const restored = await waitForAuth(second);
    expect(restored?.email).toBe('bob@example.org');
    expect(second.currentUser()?.uid).toBe(restored?.uid);
    await second.signOut();
    expect(await waitForAuth(open())).toBeNull();
  });

  it.each([
    ['unknown address', 'zoe@example.org', 'secret-pass', 'auth/invalid-credential'],
    ['wrong password', 'ana@example.org', 'secret-pasS', 'auth/invalid-credential'],
    ['malformed address', 'ana.example.org', 'secret-pass', 'auth/invalid-email'],
    ['empty password', 'ana@example.org', '', 'auth/missing-password'],
  ])('refuses a sign-in with %s', async (_case, email, password, code) => {
    const { cloud } = await signedIn();
    await cloud.signOut();
    expect((await failure(cloud.signIn(email, password))).code).toBe(code);
    expect(cloud.currentUser()).toBeNull();
  });

  it('refuses a taken address and a short password at creation', async () => {
    const { cloud } = await signedIn();
    expect((await failure(cloud.createAccount('ANA@example.org', 'another-pass'))).code).toBe('auth/email-already-in-use');
    expect((await failure(cloud.createAccount('new@example.org', 'short7!'))).code).toBe('auth/weak-password');
  });

  it('locks an address after five failed sign-ins, even for the right password, then lets it in again', async () => {
    const { cloud } = await signedIn();
    await cloud.signOut();
    for (let i = 0; i < 5; i++) {
      expect((await failure(cloud.signIn('ana@example.org', 'nope'))).code).toBe('auth/invalid-credential');
    }
    expect((await failure(cloud.signIn('ana@example.org', 'secret-pass'))).code).toBe('auth/too-many-requests');
    expect((await cloud.signIn('other@example.org', 'x').catch((e) => e)).code).toBe('auth/invalid-credential');
    clock += 5 * 60_000;
    expect((await cloud.signIn('ana@example.org', 'secret-pass')).email).toBe('ana@example.org');
  });

  it('changes a password only after a recent re-authentication', async () => {
    const { cloud } = await signedIn();
    expect((await failure(cloud.reauthenticate('ana@example.org', 'wrong'))).code).toBe('auth/wrong-password');
    clock += 10 * 60_000;
    expect((await failure(cloud.updatePassword('brand-new-pass'))).code).toBe('auth/requires-recent-login');
    await cloud.reauthenticate('ana@example.org', 'secret-pass');
    expect((await failure(cloud.updatePassword('short'))).code).toBe('auth/weak-password');
    await cloud.updatePassword('brand-new-pass');
    await cloud.signOut();
    expect((await failure(cloud.signIn('ana@example.org', 'secret-pass'))).code).toBe('auth/invalid-credential');
    expect((await cloud.signIn('ana@example.org', 'brand-new-pass')).email).toBe('ana@example.org');
  });

  it('answers a reset request without pretending a mail was sent', async () => {
    const { cloud } = await signedIn();
    expect((await failure(cloud.sendPasswordReset('zoe@example.org'))).code).toBe('auth/user-not-found');
    expect((await failure(cloud.sendPasswordReset('ana@example.org'))).code).toBe('auth/operation-not-allowed');
  });

  it('tells auth listeners about every change and stops after unsubscribe', async () => {
    const cloud = open();
    const seen: Array<string | null> = [];
    const stop = cloud.onAuthChange((user) => seen.push(user?.email ?? null));
    await signedIn(cloud);
    await cloud.signOut();
    stop();
    await cloud.signIn('ana@example.org', 'secret-pass');
    await settle();
    expect(seen).toEqual([null, 'ana@example.org', null]);
  });
});

describe('LocalCloud access rules', () => {
  it.each([
    ['read', 'users/{me}/gameData/currentState', true],
    ['write', 'users/{me}/gameData/currentState', true],
    ['write', 'users/{me}', true],
    ['read', 'users/someone-else/gameData/currentState', false],
    ['write', 'users/someone-else', false],
    ['read', 'methods/m1', true],
    ['write', 'methods/m1', false],
    ['read', 'admin/settings', true],
    ['write', 'admin/settings', false],
    ['read', 'admin/secrets', false],
    ['read', 'other/doc', false],
  ])('%s %s allowed: %s', async (access, template, allowed) => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc(template.replace('{me}', user.uid));
    const attempt = access === 'read' ? cloud.getDoc(ref) : cloud.setDoc(ref, { a: 1 });
    if (allowed) await attempt;
    else expect((await failure(attempt)).code).toBe('permission-denied');
  });

  it('lets nobody in without a sign-in and lets queries reach only readable collections', async () => {
    const { cloud, user } = await signedIn();
    await cloud.admin.setDoc('methods/m1', { name: 'Zéro' });
    expect((await cloud.getDocs(cloud.collection('methods'))).docs).toHaveLength(1);
    expect((await failure(cloud.getDocs(cloud.collection('users')))).code).toBe('permission-denied');
    await cloud.signOut();
    expect((await failure(cloud.getDoc(cloud.doc('admin/settings')))).code).toBe('permission-denied');
    expect((await failure(cloud.setDoc(cloud.doc('users', user.uid), { a: 1 }))).code).toBe('permission-denied');
  });

  it('seeds global documents through the admin access only', async () => {
    const { cloud } = await signedIn();
    await cloud.admin.setDoc('admin/settings', { maintenance: true });
    expect((await cloud.getDoc(cloud.doc('admin', 'settings'))).data).toEqual({ maintenance: true });
    expect((await failure(cloud.setDoc(cloud.doc('admin/settings'), { maintenance: false }))).code).toBe(
      'permission-denied',
    );
  });
});

describe('LocalCloud documents', () => {
  it('replaces, merges maps deeply, updates dotted fields and refuses an update of a missing document', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid, 'gameData', 'currentState');
    await cloud.setDoc(ref, { a: 1, nested: { x: 1, y: 2 }, list: [1, 2] });
    await cloud.setDoc(ref, { nested: { y: 3 }, list: [9] }, { merge: true });
    expect((await cloud.getDoc(ref)).data).toEqual({ a: 1, nested: { x: 1, y: 3 }, list: [9] });
    await cloud.updateDoc(ref, { 'nested.z': 4, a: 2 });
    expect((await cloud.getDoc(ref)).data).toEqual({ a: 2, nested: { x: 1, y: 3, z: 4 }, list: [9] });
    await cloud.setDoc(ref, { b: true });
    expect((await cloud.getDoc(ref)).data).toEqual({ b: true });
    const missing = cloud.doc('users', user.uid, 'affiliate', 'data');
    expect((await failure(cloud.updateDoc(missing, { a: 1 }))).code).toBe('not-found');
    expect(await cloud.getDoc(missing)).toEqual({ id: 'data', path: missing.path, exists: false, data: null });
  });

  it('stores server timestamps and dates as times read back with toDate(), also after a restart', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid, 'sessions', 's1');
    await cloud.setDoc(ref, { createdAt: cloud.serverTimestamp(), at: new Date(1000), list: [new Date(2000)] });
    const read = async (c: LocalCloud) => (await c.getDoc(ref)).data as any;
    const first = await read(cloud);
    expect(first.createdAt.toDate()).toEqual(new Date(clock));
    expect(first.list[0].toMillis()).toBe(2000);
    // A time read back can be written again unchanged.
    await cloud.setDoc(ref, { ...first, copied: first.at });
    await cloud.close();
    const again = await read(open());
    expect(again.copied.toDate()).toEqual(new Date(1000));
    expect(again.createdAt.toMillis()).toBe(clock);
  });

  it('refuses values the hosted store refuses and writes nothing of them', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid, 'x', 'y');
    for (const bad of [{ a: undefined }, { a: [[1]] }, { a: new Map() }, { a: () => 1 }]) {
      expect((await failure(cloud.setDoc(ref, bad as any))).code).toBe('invalid-argument');
    }
    expect((await cloud.getDoc(ref)).exists).toBe(false);
  });

  it('hands out copies: changing what was read changes nothing stored', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid);
    const written = { nested: { n: 1 } };
    await cloud.setDoc(ref, written);
    written.nested.n = 2;
    const read = (await cloud.getDoc(ref)).data as any;
    read.nested.n = 3;
    expect((await cloud.getDoc(ref)).data).toEqual({ nested: { n: 1 } });
  });

  it('orders, limits and leaves out documents without the order field', async () => {
    const { cloud, user } = await signedIn();
    const entries = cloud.collection('users', user.uid, 'pnl_entries');
    for (const [id, ts] of [['a', 30], ['b', 10], ['c', undefined], ['d', 20], ['e', 10]] as const) {
      await cloud.setDoc(cloud.doc(entries.path, id), ts === undefined ? { value: 1 } : { ts, value: 1 });
    }
    const ids = async (options: object) =>
      (await cloud.getDocs(cloud.query(entries, options))).docs.map((doc) => doc.id);
    expect(await ids({ orderBy: 'ts' })).toEqual(['b', 'e', 'd', 'a']);
    expect(await ids({ orderBy: 'ts', direction: 'desc', limit: 2 })).toEqual(['a', 'd']);
    expect((await cloud.getDocs(entries)).docs.map((doc) => doc.id)).toEqual(['a', 'b', 'c', 'd', 'e']);
    const added = await cloud.addDoc(entries, { ts: 5 });
    expect(added.id).toMatch(/^[A-Za-z0-9]{20}$/);
    expect((await ids({ orderBy: 'ts', limit: 1 }))[0]).toBe(added.id);
  });
});

describe('LocalCloud listeners', () => {
  it('deliver the current state, then every change, until unsubscribed', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid, 'gameData', 'currentState');
    const docs: Array<unknown> = [];
    const lists: Array<string[]> = [];
    const stopDoc = cloud.onDoc(ref, (s: DocSnapshot) => docs.push(s.data), () => {});
    const stopQuery = cloud.onQuery(
      cloud.query(cloud.collection('users', user.uid, 'gameData'), { orderBy: 'n' }),
      (s: QuerySnapshot) => lists.push(s.docs.map((d) => d.id)),
      () => {},
    );
    await settle();
    await cloud.setDoc(ref, { n: 1 });
    await cloud.setDoc(ref, { n: 2 }, { merge: true });
    await cloud.setDoc(cloud.doc('users', user.uid, 'gameData', 'other'), { n: 0 });
    await cloud.setDoc(cloud.doc('users', user.uid, 'sessions', 's'), { n: 0 }); // elsewhere: no delivery
    stopDoc();
    stopQuery();
    await cloud.setDoc(ref, { n: 3 });
    expect(docs).toEqual([null, { n: 1 }, { n: 2 }]);
    expect(lists).toEqual([[], ['currentState'], ['currentState'], ['other', 'currentState']]);
  });

  it('end with "permission-denied" on a forbidden path and when the account signs out', async () => {
    const { cloud, user } = await signedIn();
    const errors: string[] = [];
    const delivered: unknown[] = [];
    cloud.onDoc(cloud.doc('users/someone-else'), () => delivered.push('x'), (e) => errors.push(`other:${e.code}`));
    cloud.onDoc(cloud.doc('users', user.uid), (s) => delivered.push(s.exists), (e) => errors.push(`own:${e.code}`));
    await settle();
    await cloud.signOut();
    await cloud.signIn('ana@example.org', 'secret-pass');
    await cloud.setDoc(cloud.doc('users', user.uid), { a: 1 });
    expect(errors).toEqual(['other:permission-denied', 'own:permission-denied']);
    expect(delivered).toEqual([false]);
  });
});

describe('LocalCloud batches', () => {
  it('commit all writes at once and fire each listener after the commit', async () => {
    const { cloud, user } = await signedIn();
    const pnl = cloud.doc('users', user.uid, 'pnl_summary', 'current');
    const seen: unknown[] = [];
    cloud.onDoc(pnl, (s) => seen.push(s.data), () => {});
    await settle();
    await cloud
      .batch()
      .set(pnl, { total: 1, meta: { a: 1 } }, { merge: true })
      .set(pnl, { meta: { b: 2 } }, { merge: true })
      .set(cloud.doc('users', user.uid, 'method_perso', 'currentSession'), { lastSpin: 7 })
      .commit();
    expect(seen).toEqual([null, { total: 1, meta: { a: 1, b: 2 } }]);
  });

  it.each([
    ['a forbidden path', (uid: string) => `users/not-${uid}/x/y`, 'permission-denied'],
    ['an update of a missing document', (uid: string) => `users/${uid}/missing/doc`, 'not-found'],
  ])('write nothing when one write hits %s', async (_case, badPath, code) => {
    const { cloud, user } = await signedIn();
    const good = cloud.doc('users', user.uid, 'stats', 'current');
    const batch = cloud.batch().set(good, { a: 1 });
    if (code === 'not-found') batch.update(cloud.doc(badPath(user.uid)), { a: 1 });
    else batch.set(cloud.doc(badPath(user.uid)), { a: 1 });
    expect((await failure(batch.commit())).code).toBe(code);
    expect((await cloud.getDoc(good)).exists).toBe(false);
  });
});

describe('LocalCloud failure switch', () => {
  it('fails the store with "permission-denied" and everything with network errors, for a number of calls', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid);
    cloud.setFailure('permission-denied');
    expect((await failure(cloud.setDoc(ref, { a: 1 }))).code).toBe('permission-denied');
    expect((await failure(cloud.batch().set(ref, { a: 1 }).commit())).code).toBe('permission-denied');
    expect((await failure(cloud.call('quintarRecordSpin', { spinNumber: 1 }))).code).toBe('functions/permission-denied');
    const errors: string[] = [];
    cloud.onDoc(ref, () => errors.push('delivered'), (e) => errors.push(e.code));
    await settle();
    expect(errors).toEqual(['permission-denied']);
    await cloud.signOut();
    await cloud.signIn('ana@example.org', 'secret-pass'); // sign-in is not a store access

    cloud.setFailure('network', 2);
    expect((await failure(cloud.getDoc(ref))).code).toBe('unavailable');
    expect((await failure(cloud.signIn('ana@example.org', 'secret-pass'))).code).toBe('auth/network-request-failed');
    await cloud.setDoc(ref, { a: 2 });
    expect((await cloud.getDoc(ref)).data).toEqual({ a: 2 });
  });
});

describe('LocalCloud callable functions', () => {
  it('runs registered functions with the caller and answers hosted error codes', async () => {
    const { cloud, user } = await signedIn();
    expect(await cloud.call('quintarRecordSpin', { spinNumber: 17, active: true })).toEqual({ ok: true });
    const records = await cloud.getDocs(cloud.collection('users', user.uid, 'spins'));
    expect(records.docs.map((d) => [d.data.spinNumber, d.data.active])).toEqual([[17, true]]);
    expect((await failure(cloud.call('quintarRecordSpin', { spinNumber: 37 }))).code).toBe('functions/invalid-argument');
    expect((await failure(cloud.call('nothingHere', {}))).code).toBe('functions/not-found');

    cloud.registerFunction('whoAmI', (data, context) => ({ uid: context.uid, echo: data.echo }));
    expect(await cloud.call('whoAmI', { echo: 'salut' })).toEqual({ uid: user.uid, echo: 'salut' });
    cloud.registerFunction('broken', () => {
      throw new Error('boom');
    });
    expect((await failure(cloud.call('broken', {}))).code).toBe('functions/internal');
    await cloud.signOut();
    expect((await failure(cloud.call('quintarRecordSpin', { spinNumber: 1 }))).code).toBe('functions/unauthenticated');
  });
});

describe('LocalCloud referral record', () => {
  const freshRecord = () => ({
    code: 'QV12AB34',
    clicks: 0,
    signups: 0,
    earnings: 0,
    pendingEarnings: 0,
    paidEarnings: 0,
    referrals: [],
    withdrawals: [],
    createdAt: new Date(clock),
  });

  it('lets a player create the record once with zero figures and never raise them', async () => {
    const { cloud, user } = await signedIn();
    const ref = cloud.doc('users', user.uid, 'affiliate', 'data');
    expect((await failure(cloud.setDoc(ref, { ...freshRecord(), earnings: 100 }))).code).toBe('permission-denied');
    expect((await cloud.getDoc(ref)).exists).toBe(false);
    await cloud.setDoc(ref, freshRecord());

    const attempts: Array<[string, () => Promise<unknown>]> = [
      ['update', () => cloud.updateDoc(ref, { earnings: 100 })],
      ['merge', () => cloud.setDoc(ref, { earnings: 100 }, { merge: true })],
      ['replace', () => cloud.setDoc(ref, { ...freshRecord(), earnings: 100 })],
      ['batch', () => cloud.batch().set(cloud.doc('users', user.uid, 'stats', 'current'), { a: 1 }).update(ref, { earnings: 100 }).commit()],
      ['other record', () => cloud.setDoc(cloud.doc('users', user.uid, 'affiliate', 'extra'), { earnings: 100 })],
    ];
    for (const [name, attempt] of attempts) {
      expect([name, (await failure(attempt())).code]).toEqual([name, 'permission-denied']);
    }
    expect((await cloud.getDoc(ref)).data?.earnings).toBe(0);
    expect((await cloud.getDoc(cloud.doc('users', user.uid, 'stats', 'current'))).exists).toBe(false);
  });

  it('pays a withdrawal from 50 € once, even for requests sent at the same time', async () => {
    const { cloud, user } = await signedIn();
    const path = `users/${user.uid}/affiliate/data`;
    await cloud.admin.setDoc(path, { ...freshRecord(), earnings: 49.99 });
    expect((await failure(cloud.call('requestWithdrawal', {}))).code).toBe('functions/failed-precondition');

    await cloud.admin.setDoc(path, { earnings: 50 }, { merge: true });
    const answers = await Promise.allSettled([cloud.call('requestWithdrawal', {}), cloud.call('requestWithdrawal', {})]);
    expect(answers.map((a) => a.status)).toEqual(['fulfilled', 'rejected']);
    expect((answers[0] as PromiseFulfilledResult<unknown>).value).toEqual({ amount: 50, id: `W${clock}` });
    expect(((answers[1] as PromiseRejectedResult).reason as CloudError).code).toBe('functions/failed-precondition');
    const data = (await cloud.getDoc(cloud.doc(path))).data as any;
    expect([data.earnings, data.pendingEarnings, data.withdrawals.length]).toEqual([0, 50, 1]);
    expect(data.withdrawals[0].requestedAt.toMillis()).toBe(clock);
    expect(data.code).toBe('QV12AB34');
  });

  it('deletes every document of the caller, and only theirs, then the account itself', async () => {
    const cloud = open();
    const other = await cloud.createAccount('bob@example.org', 'secret-pass');
    await cloud.setDoc(cloud.doc('users', other.uid, 'sessions', 's1'), { profit: 1 });
    const { user } = await signedIn(cloud);
    for (const path of ['', '/gameData/currentState', '/sessions/s1', '/pnl_entries/e1', '/affiliate/data']) {
      await cloud.admin.setDoc(`users/${user.uid}${path}`, { a: 1 });
    }
    await cloud.updateDisplayName('Ana B.');
    expect(cloud.currentUser()?.displayName).toBe('Ana B.');

    expect(await cloud.call('deleteAccountData', {})).toEqual({ ok: true });
    for (const path of ['', '/gameData/currentState', '/sessions/s1', '/pnl_entries/e1', '/affiliate/data']) {
      expect((await cloud.admin.getDoc(`users/${user.uid}${path}`)).exists).toBe(false);
    }
    expect((await cloud.admin.getDoc(`users/${other.uid}/sessions/s1`)).exists).toBe(true);

    clock += 10 * 60_000;
    expect((await failure(cloud.deleteAccount())).code).toBe('auth/requires-recent-login');
    await cloud.reauthenticate('ana@example.org', 'secret-pass');
    await cloud.deleteAccount();
    expect(cloud.currentUser()).toBeNull();
    expect((await failure(cloud.signIn('ana@example.org', 'secret-pass'))).code).toBe('auth/invalid-credential');
    expect((await cloud.signIn('bob@example.org', 'secret-pass')).uid).toBe(other.uid);
    await cloud.signOut();
    expect((await failure(cloud.call('deleteAccountData', {}))).code).toBe('functions/unauthenticated');
  });
});

describe('LocalCloud unreadable storage', () => {
  type Damage = 'open' | 'read';

  /** The test's IndexedDB with some databases damaged: they fail to open, or open and fail every read. */
  function damaged(damage: Map<string, Damage>): IDBFactory {
    const unreadable = () => new DOMException('database disk image is malformed', 'UnknownError');
    return {
      open(name: string, version?: number) {
        if (damage.get(name) === 'open') {
          const request = { error: unreadable() } as unknown as IDBOpenDBRequest;
          setTimeout(() => request.onerror?.(new Event('error')));
          return request;
        }
        const request = factory.open(name, version);
        if (damage.get(name) === 'read') {
          request.addEventListener('success', () => {
            request.result.transaction = () => {
              throw unreadable();
            };
          });
        }
        return request;
      },
      databases: () => factory.databases(),
    } as unknown as IDBFactory;
  }

  function pageStorage() {
    const items = new Map<string, string>();
    return { items, getItem: (key: string) => items.get(key) ?? null, setItem: (key: string, value: string) => void items.set(key, value) };
  }

  it.each<Damage>(['open', 'read'])(
    'sets a database that fails to %s aside under its name, starts a fresh one and says so once',
    async (damage) => {
      const before = open();
      await before.createAccount('ana@example.org', 'secret-pass');
      await before.close();
      const names = pageStorage();

      const after = open({ indexedDB: damaged(new Map([['ravoline-local-cloud', damage]])), databaseNames: names });
      expect(await waitForAuth(after)).toBeNull();
      expect(after.storageNotice()).toMatch(/illisibles.*mis de côté sans être effacés.*« ravoline-local-cloud ».*ravoline\/webview\//);
      // The fresh database takes accounts and documents, and its name is kept for the next start.
      const { uid } = await after.createAccount('bea@example.org', 'secret-pass');
      await after.setDoc(after.doc('users', uid, 'sessions', 's1'), { profit: 2 });
      expect([...names.items.values()]).toEqual([`ravoline-local-cloud-${clock}`]);
      expect((await factory.databases()).map((db) => db.name).sort()).toEqual(['ravoline-local-cloud', `ravoline-local-cloud-${clock}`]);
      await after.close();

      // The next start opens the fresh database, damage or not, and has nothing to tell.
      const next = open({ indexedDB: damaged(new Map([['ravoline-local-cloud', damage]])), databaseNames: names });
      expect((await waitForAuth(next))?.uid).toBe(uid);
      expect((await next.getDoc(next.doc('users', uid, 'sessions', 's1'))).data).toEqual({ profit: 2 });
      expect(next.storageNotice()).toBeNull();
      await next.close();
      // What was set aside is still whole: read without the damage, its account signs in.
      expect((await open().signIn('ana@example.org', 'secret-pass')).email).toBe('ana@example.org');
    },
  );

  it('stays unavailable, naming no fresh database, when the fresh one cannot be opened either', async () => {
    const names = pageStorage();
    const cloud = open({
      indexedDB: damaged(new Map([['ravoline-local-cloud', 'read'], [`ravoline-local-cloud-${clock}`, 'open']])),
      databaseNames: names,
    });
    await cloud.whenReady();
    expect((await failure(cloud.createAccount('ana@example.org', 'secret-pass'))).code).toBe('auth/internal-error');
    expect(cloud.storageNotice()).toBeNull();
    expect(names.items.size).toBe(0);
  });

  it('has nothing to tell and names nothing when the database reads', async () => {
    const names = pageStorage();
    const cloud = open({ databaseNames: names });
    await signedIn(cloud);
    expect(cloud.storageNotice()).toBeNull();
    expect(names.items.size).toBe(0);
  });
});
