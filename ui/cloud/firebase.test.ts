import { beforeEach, describe, expect, it, vi } from 'vitest';

// The SDK is replaced by recorders: these tests check what the adapter asks of it.
const sdk = vi.hoisted(() => ({
  apps: [] as unknown[],
  batch: { set: vi.fn(), update: vi.fn(), commit: vi.fn() },
}));

vi.mock('firebase/app', () => ({
  getApps: () => sdk.apps,
  getApp: () => sdk.apps[0],
  initializeApp: vi.fn((config) => {
    const app = { config };
    sdk.apps.push(app);
    return app;
  }),
}));

vi.mock('firebase/auth', () => ({
  browserLocalPersistence: 'browser-local',
  indexedDBLocalPersistence: 'indexeddb-local',
  initializeAuth: vi.fn(() => ({ currentUser: null })),
  onAuthStateChanged: vi.fn(),
  signInWithEmailAndPassword: vi.fn(),
  createUserWithEmailAndPassword: vi.fn(),
  sendPasswordResetEmail: vi.fn(),
  signOut: vi.fn(),
  reauthenticateWithCredential: vi.fn(),
  updatePassword: vi.fn(),
  updateProfile: vi.fn(),
  deleteUser: vi.fn(),
  EmailAuthProvider: { credential: vi.fn((email, password) => ({ email, password })) },
}));

vi.mock('firebase/firestore', () => ({
  getFirestore: vi.fn(() => 'db'),
  doc: vi.fn((_db, path) => ({ kind: 'doc', path })),
  collection: vi.fn((_db, path) => ({ kind: 'collection', path })),
  query: vi.fn((source, ...constraints) => ({ kind: 'query', source, constraints })),
  orderBy: vi.fn((field, direction) => ['orderBy', field, direction]),
  limit: vi.fn((n) => ['limit', n]),
  getDoc: vi.fn(),
  getDocs: vi.fn(),
  setDoc: vi.fn(),
  updateDoc: vi.fn(),
  addDoc: vi.fn(),
  onSnapshot: vi.fn(),
  writeBatch: vi.fn(() => sdk.batch),
  serverTimestamp: vi.fn(() => 'server-time'),
}));

vi.mock('firebase/functions', () => ({
  getFunctions: vi.fn(() => 'functions'),
  httpsCallable: vi.fn(),
}));

import * as app from 'firebase/app';
import * as auth from 'firebase/auth';
import * as firestore from 'firebase/firestore';
import * as functions from 'firebase/functions';
import { FirebaseCloud, type FirebaseSettings } from './firebase';

const settings: FirebaseSettings = {
  API_KEY: 'key',
  AUTH_DOMAIN: 'demo.firebaseapp.com',
  PROJECT_ID: 'demo',
  STORAGE_BUCKET: 'demo.appspot.com',
  MESSAGING_SENDER_ID: '42',
  APP_ID: 'app-id',
};

const firebaseUser = { uid: 'u1', email: 'ana@example.org', displayName: 'Ana', getIdToken: () => 'token' };

function snapshot(path: string, data: object | null) {
  return { id: path.split('/').pop(), ref: { path }, exists: () => data !== null, data: () => data ?? undefined };
}

beforeEach(() => {
  vi.clearAllMocks();
  sdk.apps.length = 0;
});

describe('FirebaseCloud set-up', () => {
  it('creates one app from the build settings, a persistent auth and functions in us-central1', () => {
    new FirebaseCloud(settings);
    new FirebaseCloud(settings);
    expect(app.initializeApp).toHaveBeenCalledTimes(1);
    expect(app.initializeApp).toHaveBeenCalledWith({
      apiKey: 'key',
      authDomain: 'demo.firebaseapp.com',
      projectId: 'demo',
      storageBucket: 'demo.appspot.com',
      messagingSenderId: '42',
      appId: 'app-id',
    });
    expect(auth.initializeAuth).toHaveBeenCalledWith(sdk.apps[0], {
      persistence: ['indexeddb-local', 'browser-local'],
    });
    expect(functions.getFunctions).toHaveBeenCalledWith(sdk.apps[0], 'us-central1');
  });
});

describe('FirebaseCloud authentication', () => {
  it('signs in, reports accounts as uid/email/displayName and failures with their code', async () => {
    const cloud = new FirebaseCloud(settings);
    vi.mocked(auth.signInWithEmailAndPassword).mockResolvedValueOnce({ user: firebaseUser } as any);
    expect(await cloud.signIn('ana@example.org', ' pw ')).toEqual({ uid: 'u1', email: 'ana@example.org', displayName: 'Ana' });
    expect(auth.signInWithEmailAndPassword).toHaveBeenCalledWith(expect.anything(), 'ana@example.org', ' pw ');

    vi.mocked(auth.signInWithEmailAndPassword).mockRejectedValueOnce(
      Object.assign(new Error('Firebase: Error (auth/invalid-credential).'), { code: 'auth/invalid-credential' }),
    );
    await expect(cloud.signIn('ana@example.org', 'x')).rejects.toMatchObject({
      name: 'CloudError',
      code: 'auth/invalid-credential',
      message: 'Firebase: Error (auth/invalid-credential).',
    });

    let listener: (user: unknown) => void = () => {};
    vi.mocked(auth.onAuthStateChanged).mockImplementationOnce((_auth, next: any) => {
      listener = next;
      return () => {};
    });
    const seen: unknown[] = [];
    cloud.onAuthChange((user) => seen.push(user));
    listener(firebaseUser);
    listener(null);
    expect(seen).toEqual([{ uid: 'u1', email: 'ana@example.org', displayName: 'Ana' }, null]);
  });

  it('re-authenticates the current account with an e-mail credential, and refuses without one', async () => {
    const cloud = new FirebaseCloud(settings);
    await expect(cloud.reauthenticate('ana@example.org', 'pw')).rejects.toMatchObject({ code: 'auth/no-current-user' });
    const authHandle = vi.mocked(auth.initializeAuth).mock.results[0].value;
    authHandle.currentUser = firebaseUser;
    await cloud.reauthenticate('ana@example.org', 'pw');
    expect(auth.reauthenticateWithCredential).toHaveBeenCalledWith(firebaseUser, { email: 'ana@example.org', password: 'pw' });
    await cloud.updatePassword('new-password');
    expect(auth.updatePassword).toHaveBeenCalledWith(firebaseUser, 'new-password');
  });

  it('renames and deletes the current account, an empty name removing it', async () => {
    const cloud = new FirebaseCloud(settings);
    await expect(cloud.deleteAccount()).rejects.toMatchObject({ code: 'auth/no-current-user' });
    vi.mocked(auth.initializeAuth).mock.results[0].value.currentUser = firebaseUser;
    await cloud.updateDisplayName('Ana B.');
    await cloud.updateDisplayName('');
    expect(vi.mocked(auth.updateProfile).mock.calls).toEqual([
      [firebaseUser, { displayName: 'Ana B.' }],
      [firebaseUser, { displayName: null }],
    ]);
    vi.mocked(auth.deleteUser).mockRejectedValueOnce(Object.assign(new Error('stale'), { code: 'auth/requires-recent-login' }));
    await expect(cloud.deleteAccount()).rejects.toMatchObject({ code: 'auth/requires-recent-login' });
    await cloud.deleteAccount();
    expect(auth.deleteUser).toHaveBeenLastCalledWith(firebaseUser);
  });
});

describe('FirebaseCloud documents', () => {
  it('reads documents and ordered, limited queries by path', async () => {
    const cloud = new FirebaseCloud(settings);
    vi.mocked(firestore.getDoc).mockResolvedValueOnce(snapshot('admin/settings', { maintenance: true }) as any);
    expect(await cloud.getDoc(cloud.doc('admin', 'settings'))).toEqual({
      id: 'settings',
      path: 'admin/settings',
      exists: true,
      data: { maintenance: true },
    });
    vi.mocked(firestore.getDoc).mockResolvedValueOnce(snapshot('users/u1', null) as any);
    expect((await cloud.getDoc(cloud.doc('users/u1'))).data).toBeNull();

    vi.mocked(firestore.getDocs).mockResolvedValueOnce({ docs: [snapshot('users/u1/pnl_entries/e1', { ts: 1 })] } as any);
    const entries = cloud.collection('users', 'u1', 'pnl_entries');
    const result = await cloud.getDocs(cloud.query(entries, { orderBy: 'ts', limit: 500 }));
    expect(result.docs).toEqual([{ id: 'e1', path: 'users/u1/pnl_entries/e1', data: { ts: 1 } }]);
    expect(firestore.query).toHaveBeenCalledWith(
      { kind: 'collection', path: 'users/u1/pnl_entries' },
      ['orderBy', 'ts', 'asc'],
      ['limit', 500],
    );
  });

  it('writes, merges and adds through the SDK and maps store errors', async () => {
    const cloud = new FirebaseCloud(settings);
    const ref = cloud.doc('users/u1/gameData/currentState');
    await cloud.setDoc(ref, { a: 1, updatedAt: cloud.serverTimestamp() });
    await cloud.setDoc(ref, { b: 2 }, { merge: true });
    expect(vi.mocked(firestore.setDoc).mock.calls.map((c) => c.slice(1))).toEqual([
      [{ a: 1, updatedAt: 'server-time' }, { merge: false }],
      [{ b: 2 }, { merge: true }],
    ]);
    vi.mocked(firestore.addDoc).mockResolvedValueOnce({ path: 'users/u1/sessions/gen1' } as any);
    expect(await cloud.addDoc(cloud.collection('users/u1/sessions'), { x: 1 })).toEqual({
      type: 'document',
      path: 'users/u1/sessions/gen1',
      id: 'gen1',
    });
    vi.mocked(firestore.updateDoc).mockRejectedValueOnce({ code: 'permission-denied', message: 'Missing permissions' });
    await expect(cloud.updateDoc(ref, { a: 2 })).rejects.toMatchObject({ code: 'permission-denied' });
  });

  it('maps listener deliveries and errors', () => {
    const cloud = new FirebaseCloud(settings);
    const stop = vi.fn();
    vi.mocked(firestore.onSnapshot).mockImplementationOnce(((_ref: unknown, next: any, error: any) => {
      next(snapshot('users/u1/gameData/currentState', { tour: 3 }));
      error({ code: 'permission-denied', message: 'denied' });
      return stop;
    }) as any);
    const seen: unknown[] = [];
    const unsubscribe = cloud.onDoc(
      cloud.doc('users/u1/gameData/currentState'),
      (s) => seen.push(s.data),
      (e) => seen.push(e.code),
    );
    expect(seen).toEqual([{ tour: 3 }, 'permission-denied']);
    expect(unsubscribe).toBe(stop);
  });

  it('commits batches of merged writes and reports refused data at commit', async () => {
    const cloud = new FirebaseCloud(settings);
    await cloud.batch().set(cloud.doc('users/u1/pnl_summary/current'), { n: 1 }, { merge: true }).commit();
    expect(sdk.batch.set).toHaveBeenCalledWith({ kind: 'doc', path: 'users/u1/pnl_summary/current' }, { n: 1 }, { merge: true });
    expect(sdk.batch.commit).toHaveBeenCalledTimes(1);

    sdk.batch.set.mockImplementationOnce(() => {
      throw Object.assign(new Error('Unsupported field value: undefined'), { code: 'invalid-argument' });
    });
    const refused = cloud.batch().set(cloud.doc('users/u1/x/y'), { n: undefined });
    await expect(refused.commit()).rejects.toMatchObject({ code: 'invalid-argument' });
    expect(sdk.batch.commit).toHaveBeenCalledTimes(1);
  });
});

describe('FirebaseCloud functions', () => {
  it('calls a function by name and resolves with its data', async () => {
    const cloud = new FirebaseCloud(settings);
    const callable = vi.fn().mockResolvedValue({ data: { ok: true } });
    vi.mocked(functions.httpsCallable).mockReturnValue(callable as any);
    expect(await cloud.call('quintarRecordSpin', { spinNumber: 17, active: true })).toEqual({ ok: true });
    expect(functions.httpsCallable).toHaveBeenCalledWith('functions', 'quintarRecordSpin');
    expect(callable).toHaveBeenCalledWith({ spinNumber: 17, active: true });
  });
});
